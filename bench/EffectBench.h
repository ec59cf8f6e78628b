#pragma once

// What the rendering benchmarks that draw with the project's effects share: the data folder
// mounted with a scratch save folder for the compiled-effect cache, the effect files read
// directly, and a pass of an effect file compiled by hand for the OpenGL side of a comparison.
// The including benchmark defines MAHJONGG_DATA_DIR, the data folder relative to the program.
#include "engine/engine/io/FileSystems.h"
#include "engine/render/effect/EffectManager.h"
#include "engine/render/effect/ShaderPreprocessor.h"
#include "platform/d3d9/Direct3DVertexBuffer9.h"
#include "platform/d3dx/EffectSource.h"
#include "platform/win32/window/Window.h"
#include "plugins/filesystems/WinFileSystem.h"

#include <epoxy/gl.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace Bench
{
    inline const std::string& DataFolder()
    {
        static const std::string folder =
            (std::filesystem::canonical("/proc/self/exe").parent_path() / MAHJONGG_DATA_DIR)
                .lexically_normal()
                .string();
        return folder;
    }

    inline std::wstring Wide(const std::string& text)
    {
        return std::wstring(text.begin(), text.end());
    }

    inline std::string ReadEffectFile(const std::string& name)
    {
        std::ifstream in(DataFolder() + "Effects/" + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The data folder and a save folder of its own mounted, effects found under "Effects\"; all
    // taken away again, with the window class, when it ends.
    class MountedData
    {
    public:
        explicit MountedData(const std::string& saveName)
        {
            save = std::filesystem::temp_directory_path() / (saveName + "_" + std::to_string(::getpid()));
            std::filesystem::create_directories(save);
            Engine::FileSystems::RegisterType(std::make_shared<WinFS::WinFileSystem>());
            data = Engine::FileSystems::Create(
                Engine::FileSystemParams(Engine::FileSystemType::NATIVE, 0, Wide(DataFolder()), true));
            saved = Engine::FileSystems::Create(
                Engine::FileSystemParams(Engine::FileSystemType::NATIVE, 10, Wide(save.string() + "/"), false));
            Engine::FileSystems::Add(data);
            Engine::FileSystems::Add(saved);
            Engine::EffectManager::GetEffectRootFolder() = L"Effects\\";
        }

        ~MountedData()
        {
            Engine::FileSystems::Remove(data);
            Engine::FileSystems::Remove(saved);
            std::filesystem::remove_all(save);
            // The next run registers its window class again.
            Platform::ResetWindowSystem();
        }

        MountedData(const MountedData&) = delete;
        MountedData& operator=(const MountedData&) = delete;

    private:
        std::filesystem::path save;
        std::shared_ptr<Engine::IFileSystem> data;
        std::shared_ptr<Engine::IFileSystem> saved;
    };

    // The first pass of an effect file, preprocessed with the macros, compiled, linked with the
    // layer's attribute locations and made current.
    inline GLuint CompilePassProgram(const std::string& file, const Engine::ShaderPreprocessor::Macros& macros)
    {
        const auto open = [](const std::wstring& name, std::wstring& text) {
            text = Wide(ReadEffectFile(std::string(name.begin(), name.end())));
            return true;
        };
        const std::wstring text = Engine::ShaderPreprocessor::Run(Wide(ReadEffectFile(file)), macros, open);
        Platform::EffectSource source;
        std::string errors;
        Platform::ParseEffectSource(std::string(text.begin(), text.end()), source, errors);
        const Platform::EffectPass& pass = source.techniques.at(0).passes.at(0);
        const GLuint program = glCreateProgram();
        for (const auto& [kind, glsl] : {std::pair{GL_VERTEX_SHADER, source.glsl[pass.vertex]},
                                         std::pair{GL_FRAGMENT_SHADER, source.glsl[pass.fragment]}})
        {
            const GLuint shader = glCreateShader(kind);
            const char* code = glsl.c_str();
            glShaderSource(shader, 1, &code, nullptr);
            glCompileShader(shader);
            glAttachShader(program, shader);
            glDeleteShader(shader);
        }
        for (int location = 0; location < Platform::AttributeCount; ++location)
            glBindAttribLocation(program, static_cast<GLuint>(location), Platform::AttributeName(location));
        glLinkProgram(program);
        glUseProgram(program);
        return program;
    }
}
