/*
 * Changes environment variables through setenv and unsetenv after noting their old values, which
 * the destructor puts back. The environment belongs to the whole process, so copies that would
 * restore it twice are ruled out.
 */
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace TestSupport
{
    // Sets or removes environment variables for one test and puts the old values back after it.
    class ScopedEnvironment
    {
    public:
        ScopedEnvironment() = default;
        ScopedEnvironment(const ScopedEnvironment&) = delete;
        ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

        ~ScopedEnvironment()
        {
            for (const auto& [name, value] : saved)
            {
                // A variable that was set but empty is restored as empty; only one that did not
                // exist is removed.
                if (value)
                    setenv(name.c_str(), value->c_str(), 1);
                else
                    unsetenv(name.c_str());
            }
        }

        void Set(const std::string& name, const std::string& value)
        {
            remember(name);
            setenv(name.c_str(), value.c_str(), 1);
        }

        void Unset(const std::string& name)
        {
            remember(name);
            unsetenv(name.c_str());
        }

    private:
        void remember(const std::string& name)
        {
            // Only the first change may save: a second Set would otherwise record the test's own
            // value as the old one.
            if (saved.count(name))
                return;
            const char* value = std::getenv(name.c_str());
            saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
        }

        std::map<std::string, std::optional<std::string>> saved;
    };
}
