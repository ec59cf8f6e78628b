#pragma once

#include <array>
#include <cstdint>
#include <locale>
#include <map>
#include <sstream>
#include <string>

namespace Engine
{
    namespace XML
    {
        class Node;
    }

    // Where the built-in variables read the engine's live values. By default the engine answers
    // them from its application parameters, cursor, display and timers; tools and tests may
    // install a source of their own (Environment::SetSource).
    class IEnvironmentSource
    {
    public:
        virtual ~IEnvironmentSource() = default;

        // Major, minor, build and revision of the product version.
        virtual std::array<int, 4> GetProductVersion() const = 0;
        virtual std::wstring GetProductName() const = 0;

        // The current save folder, ending with a backslash.
        virtual std::wstring GetSavePath() const = 0;
        virtual std::wstring GetWorkingDirectory() const = 0;

        // The executable's folder, without a trailing backslash.
        virtual std::wstring GetApplicationDirectory() const = 0;

        virtual std::array<float, 2> GetCursorPosition() const = 0;

        // Width and height of the display's current resolution.
        virtual std::array<uint32_t, 2> GetScreenSize() const = 0;

        // The update timer's total time and last step, and the render timer's last step, in
        // seconds, with pauses applied.
        virtual double GetElapsedTime() const = 0;
        virtual double GetDeltaTime() const = 0;
        virtual double GetRenderDeltaTime() const = 0;
    };

    // Writes a value as a wide string stream does by default (decimal integers, six significant
    // digits), always in the classic "C" locale so that data files read the same everywhere.
    template <typename T>
    std::wstring ToEnvironmentText(const T& value)
    {
        std::wostringstream stream;
        stream.imbue(std::locale::classic());
        stream << value;
        return stream.str();
    }

    // The engine's named text variables. Data files switch parts of themselves on and off by
    // them, and a few built-in names ("$(PRODUCT_NAME)", "$(SCREEN_SIZE)", ...) give live values
    // of the engine. Names are compared exactly; a built-in is only ever the whole name, nothing
    // is replaced inside a longer text.
    class Environment
    {
    public:
        // Stores KEY = VALUE of every readable VARIABLE child in document order; a child lacking
        // either attribute is skipped.
        void Load(const XML::Node& node);

        template <typename T>
        void SetVariable(const std::wstring& name, const T& value)
        {
            variables[name] = ToEnvironmentText(value);
        }

        // A stored variable first, then a built-in of that name. False leaves value untouched.
        bool GetString(const std::wstring& name, std::wstring& value) const;

        // Stored variables only: false for an empty text or exactly "0", true for any other.
        bool GetBool(const std::wstring& name, bool& value) const;

        // True when name is exactly a built-in name; value then holds its current text.
        bool GetBuiltIn(std::wstring& value, const std::wstring& name) const;

        // The built-in's value when the whole text is a built-in name, else the text itself.
        std::wstring Resolve(const std::wstring& text) const;

        // Replaces where the built-ins read their values; null goes back to the engine. The
        // caller keeps the source alive while it is installed.
        static void SetSource(const IEnvironmentSource* source);

    private:
        std::map<std::wstring, std::wstring> variables;
    };
}
