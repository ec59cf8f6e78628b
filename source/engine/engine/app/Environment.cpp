/*
 * Stores named text variables and answers built-in names with live engine values. GetString looks
 * in the stored map first and then in the table of built-ins, while GetBool uses the map alone and
 * Resolve the built-ins alone. A built-in is computed anew at each request from the current
 * IEnvironmentSource, which is either the one installed through SetSource or the engine's own. The
 * installed source is shared by all Environment objects, whereas the stored variables belong to
 * each object.
 */
#include "engine/engine/app/Environment.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/StringHelpers.h"
#include "engine/engine/xml/XMLNode.h"

#include <atomic>

namespace Engine
{
    namespace
    {
        // Atomic, so a source can be swapped while another thread looks one up. This covers the
        // pointer only: a reader may still be using the old source just after a swap, so its owner
        // must not destroy it while a lookup can be running.
        std::atomic<const IEnvironmentSource*> installedSource{nullptr};

        const IEnvironmentSource& currentSource()
        {
            const IEnvironmentSource* const installed = installedSource.load();
            // The engine is asked for only when no source is installed, so with one in place the
            // built-ins work without creating the engine.
            return installed ? *installed : MyEngine::GetInstance()->GetEnvironmentSource();
        }

        std::wstring pairText(const std::wstring& first, const std::wstring& second)
        {
            return first + L" " + second;
        }

        // A display that has no size yet (or a minimised one) gives 0, not inf or nan.
        float relative(float position, uint32_t extent)
        {
            if (extent == 0)
                return 0.0f;
            return position / static_cast<float>(extent);
        }

        // Divides each axis by its own extent: a cursor at 480, 270 on a 1920 by 1080 screen gives
        // 0.25 and 0.25. The result is not clamped, so a cursor outside the screen gives values
        // below 0 or above 1.
        std::array<float, 2> relativeCursor(const IEnvironmentSource& source)
        {
            const std::array<float, 2> cursor = source.GetCursorPosition();
            const std::array<uint32_t, 2> screen = source.GetScreenSize();
            return {relative(cursor[0], screen[0]), relative(cursor[1], screen[1])};
        }

        std::wstring floatPairText(const std::array<float, 2>& values)
        {
            return pairText(ToEnvironmentText(values[0]), ToEnvironmentText(values[1]));
        }

        using Compute = std::wstring (*)(const IEnvironmentSource&);

        // One row of the table: the complete name, with its "$(" and ")", and the function that
        // produces its text. The lambdas must stay without captures, or they no longer convert to
        // the plain function pointer.
        struct BuiltIn
        {
            const wchar_t* name;
            Compute compute;
        };

        // Adding a built-in takes just a new row here. Numbers pass through ToEnvironmentText, so
        // an elapsed time of 1234.5678 reads "1234.57".
        const BuiltIn kBuiltIns[] = {
            {L"$(VERSION_MAJOR)",
             [](const IEnvironmentSource& s) { return ToEnvironmentText(s.GetProductVersion()[0]); }},
            {L"$(VERSION_MINOR)",
             [](const IEnvironmentSource& s) { return ToEnvironmentText(s.GetProductVersion()[1]); }},
            {L"$(VERSION_BUILD)",
             [](const IEnvironmentSource& s) { return ToEnvironmentText(s.GetProductVersion()[2]); }},
            {L"$(VERSION_REVISION)",
             [](const IEnvironmentSource& s) { return ToEnvironmentText(s.GetProductVersion()[3]); }},
            {L"$(PRODUCT_NAME)", [](const IEnvironmentSource& s) { return s.GetProductName(); }},
            {L"$(PRODUCT_NAME_UPPER)", [](const IEnvironmentSource& s) { return ToUpper(s.GetProductName()); }},
            {L"$(APPSAVE_PATH)", [](const IEnvironmentSource& s) { return s.GetSavePath(); }},
            {L"$(WORKING_DIRECTORY)", [](const IEnvironmentSource& s) { return s.GetWorkingDirectory(); }},
            {L"$(APP_DIRECTORY)", [](const IEnvironmentSource& s) { return s.GetApplicationDirectory(); }},
            {L"$(CURSOR_POS)", [](const IEnvironmentSource& s) { return floatPairText(s.GetCursorPosition()); }},
            {L"$(CURSOR_POS_X)",
             [](const IEnvironmentSource& s) { return ToEnvironmentText(s.GetCursorPosition()[0]); }},
            {L"$(CURSOR_POS_Y)",
             [](const IEnvironmentSource& s) { return ToEnvironmentText(s.GetCursorPosition()[1]); }},
            {L"$(CURSOR_POS_REL)", [](const IEnvironmentSource& s) { return floatPairText(relativeCursor(s)); }},
            {L"$(CURSOR_POS_REL_X)",
             [](const IEnvironmentSource& s) { return ToEnvironmentText(relativeCursor(s)[0]); }},
            {L"$(CURSOR_POS_REL_Y)",
             [](const IEnvironmentSource& s) { return ToEnvironmentText(relativeCursor(s)[1]); }},
            {L"$(ELAPSED_TIME)", [](const IEnvironmentSource& s) { return ToEnvironmentText(s.GetElapsedTime()); }},
            {L"$(DELTA_TIME)", [](const IEnvironmentSource& s) { return ToEnvironmentText(s.GetDeltaTime()); }},
            {L"$(DELTA_TIME_RENDER)",
             [](const IEnvironmentSource& s) { return ToEnvironmentText(s.GetRenderDeltaTime()); }},
            {L"$(SCREEN_SIZE)",
             [](const IEnvironmentSource& s) {
                 const std::array<uint32_t, 2> size = s.GetScreenSize();
                 return pairText(ToEnvironmentText(size[0]), ToEnvironmentText(size[1]));
             }},
        };

        // Compares whole strings, so a name with different case, extra blanks or surrounding text
        // is not found and gives null.
        const BuiltIn* findBuiltIn(const std::wstring& name)
        {
            for (const BuiltIn& builtIn : kBuiltIns)
            {
                if (name == builtIn.name)
                    return &builtIn;
            }
            return nullptr;
        }
    }

    // Adds to what is already stored instead of replacing the set. A KEY that occurs again
    // overwrites the earlier value, whether that came from this node or from a previous call.
    void Environment::Load(const XML::Node& node)
    {
        for (const XML::Node* const variable : node.GetChildren(L"VARIABLE", false))
        {
            std::wstring key;
            std::wstring value;
            if (variable->GetAttributeValue(key, L"KEY") && variable->GetAttributeValue(value, L"VALUE"))
                SetVariable(key, value);
        }
    }

    bool Environment::GetString(const std::wstring& name, std::wstring& value) const
    {
        const auto found = variables.find(name);
        // Since the map is searched first, a stored variable bearing a built-in's name hides the
        // live value here, but not in GetBuiltIn or Resolve.
        if (found == variables.end())
            return GetBuiltIn(value, name);

        value = found->second;
        return true;
    }

    // Built-in names are not considered and return false with value untouched. The test is on the
    // text alone, so a stored "false" or "0.0" counts as true.
    bool Environment::GetBool(const std::wstring& name, bool& value) const
    {
        const auto found = variables.find(name);
        if (found == variables.end())
            return false;

        const std::wstring& text = found->second;
        value = !text.empty() && text != L"0";
        return true;
    }

    bool Environment::GetBuiltIn(std::wstring& value, const std::wstring& name) const
    {
        const BuiltIn* const builtIn = findBuiltIn(name);
        if (!builtIn)
            return false;

        value = builtIn->compute(currentSource());
        return true;
    }

    std::wstring Environment::Resolve(const std::wstring& text) const
    {
        // Starting from a copy of the input makes the failure case work by itself: GetBuiltIn
        // writes to its output only when the name is known, so other text comes back unchanged.
        std::wstring resolved = text;
        GetBuiltIn(resolved, text);
        return resolved;
    }

    void Environment::SetSource(const IEnvironmentSource* source)
    {
        installedSource.store(source);
    }
}
