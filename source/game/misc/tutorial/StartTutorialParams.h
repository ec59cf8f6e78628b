#pragma once

#include <string>

namespace Engine
{
    namespace XML
    {
        class Node;
    }
}

namespace Misc
{
    // A request to start a tutorial strip, read wherever a data file names a tutorial to start.
    struct StartTutorialParams
    {
        StartTutorialParams() = default;
        StartTutorialParams(std::wstring name, const int& priority, const bool& pauseActualTutorial,
                            const bool& overrideShown, const bool& overrideCanShow);

        // From the defaults: NAME, PRIORITY, PAUSE_ACTUAL_TUTORIAL, OVERRIDE_SHOWN, OVERRIDE_CAN_SHOW.
        void Load(const Engine::XML::Node& element);

        bool operator==(const StartTutorialParams& other) const;
        bool operator!=(const StartTutorialParams& other) const { return !(*this == other); }
        // By priority alone; the queue sorts stably so that equal priorities keep their arrival.
        bool operator<(const StartTutorialParams& other) const { return Priority < other.Priority; }

        // The strip's name or one of its aliases.
        std::wstring Name;
        // Smaller is more urgent; 0 stands for the strip's own priority.
        int Priority = 0;
        // The request may interrupt the running strip.
        bool PauseActualTutorial = false;
        bool OverrideShown = false;
        // Starts also when the player switched tutorials off, and keeps running when they are.
        bool OverrideCanShow = false;
    };
}
