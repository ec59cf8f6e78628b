// Effect sources through the engine's preprocessor, includes and all: the input is cut at its
// first three zero bytes into the source and the files "a.fxh", "b.fxh" and "c.fxh", which lie
// in a mounted folder and are found as effect includes are (by name, else in the effect root
// folder); any of them may include the others or itself. The default macros are the game's.
#include "FuzzSupport.h"

#include "engine/engine/io/File.h"
#include "engine/engine/io/FilePtr.h"
#include "engine/render/effect/EffectManager.h"
#include "engine/render/effect/ShaderPreprocessor.h"

#include <string>
#include <string_view>

namespace
{
    std::wstring decoded(std::string_view bytes)
    {
        auto buffer = std::make_shared<Engine::FileBuffer>(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                           static_cast<unsigned>(bytes.size()));
        std::wstring text;
        Engine::File::DecodeText(buffer, text, 0);
        return text;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    const FuzzSupport::ScratchFolder& folder = FuzzSupport::ScratchFolder::Get();
    std::string_view rest = FuzzSupport::Bytes(data, size);
    std::string_view pieces[4];
    for (int i = 0; i < 4; ++i)
    {
        const size_t end = i < 3 ? rest.find('\0') : std::string_view::npos;
        pieces[i] = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    const char* const names[3] = {"a.fxh", "b.fxh", "c.fxh"};
    for (int i = 0; i < 3; ++i)
        folder.Write(names[i], pieces[i + 1]);

    const std::wstring source = decoded(pieces[0]);
    const Engine::ShaderPreprocessor::Macros macros = {{L"D3D9", L"1"}, {L"SCALE", L"1.0"}};
    const auto opener = [](const std::wstring& name, std::wstring& text) {
        Engine::File file;
        return Engine::EffectManager::LoadEffectFile(file, name) && file.ReadText(text);
    };
    const std::wstring result = Engine::ShaderPreprocessor::Run(source, macros, opener);
    FuzzSupport::Check(result.size() <= source.size() + Engine::ShaderPreprocessor::MaxAddedText,
                       "the result is the source and at most the budget of included and inserted text");
    return 0;
}
