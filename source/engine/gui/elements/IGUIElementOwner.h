#pragma once

#include "engine/engine/enums/GUISystemEnums.h"

#include <cstdint>
#include <string>

namespace Engine
{
    class AnimationManager;
    class GUIAnim;
    class GUIAnimGoal;
    class GUIAnimState;
    class GUIOptions;
    class GUIOptionsGoal;
    class GUIShape;
    class GUIShapeGoal;
    class GUIText;
    class GUITextures;
    class GUITexturesGoal;
    class GUIWindow;

    namespace AnimatedMesh2D
    {
        class AnimatedMeshManager;
    }

    // What a GUI element asks of the window it belongs to, and through the window of its GUI
    // system: the anim goal history, the current state, the goals by name, the window's text and
    // the managers the pictures come from. The window implements it, so that the elements need
    // neither the window's header nor the system's.
    class IGUIElementOwner
    {
    public:
        // The anim goal history: the position of the latest entry and the number of entries.
        virtual int32_t GetAnimGoalHistoryPosition() const = 0;
        virtual int32_t GetAnimGoalHistoryLength() const = 0;
        // The element of the anim goal at the history position plus offset; the current state's
        // when the entry reads "ACTUAL" or names no anim goal of the window.
        virtual const GUIAnimState& GetAnimInHistory(const int32_t& offset) const = 0;
        virtual const GUIShape& GetShapeInHistory(const int32_t& offset) const = 0;
        virtual const GUIOptions& GetOptionsInHistory(const int32_t& offset) const = 0;
        virtual const GUITextures& GetTexturesInHistory(const int32_t& offset,
                                                        const GUITextureState::Enumeration& state) const = 0;

        virtual const GUIAnim& GetCurrentState() const = 0;
        // The current state's picture set of a kind.
        virtual const GUITextures& GetTextures(const GUITextureState::Enumeration& state) const = 0;

        // The owner's goals of a name; null when it has none.
        virtual const GUIAnimGoal* FindAnimGoal(const std::wstring& name) const = 0;
        virtual const GUIShapeGoal* FindShapeGoal(const std::wstring& name) const = 0;
        virtual const GUIOptionsGoal* FindOptionsGoal(const std::wstring& name) const = 0;
        virtual const GUITexturesGoal* FindTextureGoal(const std::wstring& name) const = 0;

        // The window's own text element, and its text.
        virtual const GUIText& GetTextObject() const = 0;
        virtual std::wstring& GetText(std::wstring& out) const = 0;

        // Where the elements' animations and meshes come from: the GUI system's managers, else
        // the engine's.
        virtual AnimationManager* GetAnimationManager() const = 0;
        virtual AnimatedMesh2D::AnimatedMeshManager* GetAnimatedMeshManager() const = 0;
        // Something the window shows changed: its GUI system draws again.
        virtual void RequestRedraw() = 0;
        // Only the window's text changed: its GUI system draws again where its letters changed.
        virtual void RequestTextRedraw() = 0;

        // The window itself, for the signals that name it.
        virtual GUIWindow* GetOwnerWindow() = 0;
        virtual const GUIWindow* GetOwnerWindow() const = 0;

    protected:
        ~IGUIElementOwner() = default;
    };
}
