#pragma once

#include <memory>

namespace Engine
{
    class Environment;

    // The one engine object of the process. It owns the engine-side managers, and every
    // subsystem reaches them through GetInstance and the getters, which throw Engine::error when
    // their manager is missing.
    class MyEngine
    {
    public:
        // Built on the first call, destroyed at process exit.
        static MyEngine* GetInstance();

        MyEngine(const MyEngine&) = delete;
        MyEngine& operator=(const MyEngine&) = delete;
        ~MyEngine();

        // Drops the managers in their fixed order; running it again finds them gone already.
        void Release();

        Environment* GetEnvironment() const;

    private:
        MyEngine();

        std::shared_ptr<Environment> environment;
    };
}
