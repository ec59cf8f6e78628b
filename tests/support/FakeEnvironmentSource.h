/*
 * Gives tests known values for version, paths, cursor, screen and times. The getters read public
 * fields on each call, so a test can change a field while the source is installed and the next
 * call returns the new value. ScopedEnvironmentSource registers the address of a source for its
 * own lifetime, so the source must outlive it.
 */
#pragma once

#include "engine/engine/app/Environment.h"

#include <array>
#include <cstdint>
#include <string>

namespace TestSupport
{
    // Fixed live values for the environment's built-in variables, in place of the engine's
    // (Engine::Environment::SetSource).
    struct FakeEnvironmentSource final : Engine::IEnvironmentSource
    {
        // The four parts all differ, so a result with parts swapped is noticed.
        std::array<int, 4> version{2, 5, 17, 301};
        // The letters outside ASCII are written as escapes, so they do not depend on the encoding
        // of the source file.
        std::wstring productName = L"Tile Quest \u00e4\u00f6\u00fc\u00df";
        // This path ends in a separator, while the two directories below do not.
        std::wstring savePath = L"/home/player/.local/share/TileQuest\\";
        std::wstring workingDirectory = L"/opt/tilequest/run";
        std::wstring applicationDirectory = L"/opt/tilequest";
        std::array<float, 2> cursor{400.0f, 300.0f};
        std::array<uint32_t, 2> screen{800, 600};
        double elapsed = 12.5;
        double delta = 1.0 / 60.0;
        double renderDelta = 1.0 / 120.0;

        std::array<int, 4> GetProductVersion() const override { return version; }
        std::wstring GetProductName() const override { return productName; }
        std::wstring GetSavePath() const override { return savePath; }
        std::wstring GetWorkingDirectory() const override { return workingDirectory; }
        std::wstring GetApplicationDirectory() const override { return applicationDirectory; }
        std::array<float, 2> GetCursorPosition() const override { return cursor; }
        std::array<uint32_t, 2> GetScreenSize() const override { return screen; }
        double GetElapsedTime() const override { return elapsed; }
        double GetDeltaTime() const override { return delta; }
        double GetRenderDeltaTime() const override { return renderDelta; }
    };

    // Installs a source for one scope and returns to the engine's own after it.
    class ScopedEnvironmentSource
    {
    public:
        explicit ScopedEnvironmentSource(const Engine::IEnvironmentSource& source)
        {
            Engine::Environment::SetSource(&source);
        }
        // Sets null, not the source installed before, so the end of an inner scope also ends the
        // effect of an outer one.
        ~ScopedEnvironmentSource() { Engine::Environment::SetSource(nullptr); }
        ScopedEnvironmentSource(const ScopedEnvironmentSource&) = delete;
        ScopedEnvironmentSource& operator=(const ScopedEnvironmentSource&) = delete;
    };
}
