#pragma once

namespace Engine
{
    class UnitLog;
}

namespace Tutorial
{
    // The tutorial logs in the category "TUTORIAL" to "Logs\Tutorial.log".
    const Engine::UnitLog& TutorialLog();
}
