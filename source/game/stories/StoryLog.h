#pragma once

namespace Engine
{
    class UnitLog;
}

namespace Stories
{
    // The stories log in the category "STORY": each story to "Logs\Story.log", the parts to
    // "Logs\StoryPart.log", the manager to "Logs\StoryManager.log".
    const Engine::UnitLog& StoryLog();
    const Engine::UnitLog& StoryPartLog();
    const Engine::UnitLog& StoryManagerLog();
}
