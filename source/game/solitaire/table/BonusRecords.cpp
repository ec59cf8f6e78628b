/*
 * Builds two kinds of bonus record from XML elements. Each constructor reads its keys over the
 * defaults set in the members, so a record is ready once constructed. A click mode also looks up
 * its cursor animation while loading, so the default animation manager must already hold that
 * animation.
 */
#include "game/solitaire/table/BonusRecords.h"

#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "game/solitaire/SolitaireLog.h"
#include "game/solitaire/table/TableFileValues.h"

namespace Solitaire
{
    BonusTypeEntry::BonusTypeEntry(const Engine::XML::Node& element)
    {
        TableFile::ReadUnsigned(element, L"BONUS", bonus);
        TableFile::ReadDouble(element, L"DBL_PARAM", numberParam);
        TableFile::ReadText(element, L"STR_PARAM", textParam);
        TableFile::ReadEnum<BonusType>(element, L"TYPE", type);
    }

    BonusClickMode::BonusClickMode(const Engine::XML::Node& element)
    {
        TableFile::ReadText(element, L"BONUS", name);
        TableFile::ReadEnum<ClickMode>(element, L"MODE", mode);
        std::wstring animation;
        if (TableFile::ReadText(element, L"CURSOR_ANIMATION", animation))
        {
            // The default animation manager, asked without the engine's error when there is none
            // yet (a tool, a test): then there is no cursor to judge.
            auto* const manager =
                dynamic_cast<Engine::AnimationManager*>(Engine::MyEngine::GetInstance()->GetTextureAnimations());
            if (manager)
            {
                cursorAnimation = manager->CloneAnimation2D(animation);
                // The animation's name is kept only in the local variable, so a failed lookup
                // cannot be repeated later. The pointer stays null, and code using the mode has to
                // allow for that.
                if (!cursorAnimation)
                    ValueWarning(element, L"CURSOR_ANIMATION", animation, L"names no animation, the mode has none");
            }
        }
        TableFile::ReadFloat2(element, L"CURSOR_ANIMATION_SIZE_REL", sizeRel, false);
        TableFile::ReadFloat2(element, L"CURSOR_ANIMATION_SIZE_ABS", sizeAbs, false);
        TableFile::ReadFloat2(element, L"CURSOR_ANIMATION_OFFSET_ABS", offsetAbs, false);
        TableFile::ReadFloat2(element, L"CURSOR_ANIMATION_OFFSET_REL", offsetRel, false);
        // Without this child element the draw parameters stay as their default constructor left
        // them.
        if (const Engine::XML::Node* options = element.FindChild(L"CURSOR_ANIMATION_DRAW_OPTIONS"))
            drawParams.Load(*options);
    }
}
