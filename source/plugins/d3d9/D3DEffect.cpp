/*
 * Turns effect source text or precompiled bytes into a Direct3D 9 device effect and passes
 * parameter values on to it. CreateFromString and CreateFromNode first clear the old state;
 * precompiled bytes then go straight to createEffect, while source text goes through
 * createFromSource, which tries the cache file, then compileEffect, then createEffect. buildMacros
 * has to run before compileEffect, because the compiler reads macroArray and the preprocessor
 * hand-over compares macroStrings. The parameter setters share deviceEffect and do nothing while
 * it is null. On device loss textures are unbound and marked, so that they can be bound again
 * after the reset.
 */
#include "plugins/d3d9/D3DEffect.h"

#include "engine/render/display/DisplayParams.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/core/StringHelpers.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/io/File.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/math/Tiger.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/texture/BaseTexture.h"
#include "engine/render/effect/ShaderPreprocessor.h"
#include "platform/d3dx/EffectBinary.h"
#include "plugins/d3d9/D3D9Renderer.h"

#include <cstring>

namespace D3D9
{
    namespace
    {
        constexpr uint32_t kSignalPriority = 0x7FFFFFFF;

        std::string Narrow(const std::wstring& text)
        {
            return Engine::ToNarrow(text, 0);
        }

        // What the effect's own preprocessing (for the cache key) made of the text the compiler is
        // handed, with the macros it was made with (names and values in turn), while the compiler runs.
        struct Preprocessed
        {
            // All three pointers are borrowed from compileEffect and set together, so a null text
            // means that no result is at hand.
            const std::string* source = nullptr;
            const std::vector<std::string>* macros = nullptr;
            const std::wstring* text = nullptr;
        };
        // One per thread, so that compiles on different threads do not see each other's text. The
        // compiler's callback has no parameter for such context, hence the variable.
        thread_local Preprocessed t_preprocessed;

        // Compares name and value pairs with the flat list of buildMacros: the single macro D3D9 =
        // 1 is one pair here and {"D3D9", "1"} there, so the sizes must be 1 and 2. The order
        // counts too; a different order only costs a second preprocessing.
        bool SameMacros(const std::vector<std::pair<std::string, std::string>>& macros,
                        const std::vector<std::string>& known)
        {
            if (known.size() != 2 * macros.size())
                return false;
            for (size_t i = 0; i < macros.size(); ++i)
                if (macros[i].first != known[2 * i] || macros[i].second != known[2 * i + 1])
                    return false;
            return true;
        }

        // The engine's preprocessor behind the effect compiler, on the compiler's 8-bit text. The
        // effect has just preprocessed that very text with those macros: that result is taken as
        // it is, rather than reading the includes and scanning everything a second time.
        std::string PreprocessForCompiler(const std::string& text,
                                          const std::vector<std::pair<std::string, std::string>>& macros,
                                          const Platform::EffectIncludeOpener& open)
        {
            const Preprocessed& known = t_preprocessed;
            // Text is tested first, since the other two pointers may only be followed when it is
            // set. Source and macros must both match, or the result would belong to another input.
            if (known.text && *known.source == text && SameMacros(macros, *known.macros))
                return Narrow(*known.text);
            // The long way, for text that is not the one just preprocessed: everything is widened
            // for the engine's preprocessor, and its result is narrowed again for the compiler.
            Engine::ShaderPreprocessor::Macros wide;
            for (const auto& [name, value] : macros)
                wide.emplace_back(Engine::ToWide(name, 0), Engine::ToWide(value, 0));
            // Bridges the two include interfaces: names go out narrow, file bytes come back wide.
            // A failed open leaves out untouched and is passed on as false.
            const auto opener = [&](const std::wstring& name, std::wstring& out) {
                std::string bytes;
                if (!open(Narrow(name), bytes))
                    return false;
                out = Engine::ToWide(bytes, 0);
                return true;
            };
            const auto note = [](const std::wstring& line) {
                D3DEffect::Log().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0,
                                       L"D3D9::D3DEffect::compileEffect ", line);
            };
            return Narrow(Engine::ShaderPreprocessor::Run(Engine::ToWide(text, 0), wide, opener, note));
        }

        // Copies the message text out of a D3DX buffer, so the caller may release the buffer
        // afterwards. strnlen stops at the terminator or at the buffer's end, whichever comes
        // first. A null or empty buffer gives an empty string, which the callers read as "no
        // messages".
        std::wstring BufferText(ID3DXBuffer* buffer)
        {
            if (!buffer || buffer->GetBufferSize() == 0)
                return {};
            const char* text = static_cast<const char*>(buffer->GetBufferPointer());
            return Engine::ToWide(std::string(text, strnlen(text, buffer->GetBufferSize())), 0);
        }
    }

    const Engine::UnitLog& D3DEffect::Log()
    {
        // Created on the first call and never deleted, so effects that are destroyed late during
        // program exit can still log.
        static const Engine::UnitLog* const log = new Engine::UnitLog(L"EFFECT", L"Logs\\D3D9Effect.log");
        return *log;
    }

    // The renderer may be null: no signals are connected then, cacheAllowed refuses both
    // directions and createEffect fails for want of a device.
    D3DEffect::D3DEffect(D3D9Renderer* renderer, const std::wstring& name, Engine::EffectManager* manager)
        : Effect(name, manager), renderer(renderer)
    {
        if (renderer)
        {
            renderer->LostDeviceSignal.connect(this, &D3DEffect::OnLostDevice, kSignalPriority);
            renderer->ResetDeviceSignal.connect(this, &D3DEffect::OnResetDevice, kSignalPriority);
        }
    }

    D3DEffect::~D3DEffect()
    {
        // Releases the device effect while this class's members still exist; the base destructor
        // could no longer reach them.
        D3DEffect::Clear();
    }

    void D3DEffect::Clear()
    {
        Effect::Clear();
        created = false;
        if (deviceEffect)
            deviceEffect->Release();
        deviceEffect = nullptr;
        // Both go together: the entries of macroArray point into macroStrings.
        macroArray.clear();
        macroStrings.clear();
    }

    // Fills macroStrings and macroArray for the compiler and returns the same macros as text for
    // the cache key. The single macro D3D9 = 1 gives "_D3D9_1"; no macros give an empty text.
    std::wstring D3DEffect::buildMacros()
    {
        const Macros all = GetMacros();
        macroStrings.clear();
        macroStrings.reserve(all.size() * 2);
        std::wstring text;
        for (const auto& [name, value] : all)
        {
            macroStrings.push_back(Narrow(name));
            macroStrings.push_back(Narrow(value));
            text += L"_" + name + L"_" + value;
        }
        // The extra entry with two null pointers ends the list for D3DX, so even an effect without
        // macros hands over a valid, empty list. The pointers are taken only now, after the last
        // push_back: a vector that grew later would move its strings and leave them dangling.
        macroArray.assign(all.size() + 1, D3DXMACRO{nullptr, nullptr});
        for (size_t i = 0; i < all.size(); ++i)
            macroArray[i] = D3DXMACRO{macroStrings[2 * i].c_str(), macroStrings[2 * i + 1].c_str()};
        return text;
    }

    // The hash is the whole file name, so a different text or macro value leads to a different
    // file. The folder is joined without a separator and therefore has to end with one, as the
    // fallback does.
    std::wstring D3DEffect::CacheFileName(const std::wstring& keyText) const
    {
        const Engine::DisplayBaseParams* params = renderer ? renderer->GetDisplayParams() : nullptr;
        return (params ? params->effectCacheFolder : std::wstring(L"FXCache\\")) + Engine::TigerHash(keyText) +
               L".fx9c";
    }

    // With load true this asks about reading the cache, with false about writing it; the two
    // settings are independent. Debug mode turns off both, so source effects are then compiled on
    // each load.
    bool D3DEffect::cacheAllowed(bool load) const
    {
        if (!renderer || renderer->IsDebugMode())
            return false;
        const Engine::DisplayBaseParams* params = renderer->GetDisplayParams();
        return params && (load ? params->loadEffectCache : params->saveEffectCache);
    }

    bool D3DEffect::CreateFromString(const std::wstring& text, const bool precompiled)
    {
        // Cleared first, so that a failed load does not leave the previous effect in use.
        // createEffect also relies on it, as it overwrites deviceEffect without releasing it.
        Clear();
        if (precompiled)
        {
            // Precompiled data skips the cache and the macros: it is already compiled, so neither
            // could change it.
            const std::string bytes = Narrow(text);
            created = createEffect(bytes.data(), bytes.size());
            if (created)
                Log().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L1, L"D3D9::D3DEffect::CreateFromString ",
                            GetName(), L" (cached) is OK");
            return created;
        }
        return createFromSource(text, Preprocess(text), L"", L"D3D9::D3DEffect::CreateFromString");
    }

    bool D3DEffect::CreateFromNode(const Engine::XML::Node& node)
    {
        Clear();
        Load(node);
        Engine::File file;
        std::wstring fileName;
        bool found = false;
        // A FILE child wins over the FILE_NAME attribute, which is not looked at when the child
        // exists, even if loading through the child fails.
        if (const Engine::XML::Node* description = node.GetChild(L"FILE", 0, false))
        {
            found = Engine::EffectManager::LoadEffectFileFromNode(file, *description);
            fileName = file.GetFileName();
        }
        else if (node.GetAttributeValue(fileName, L"FILE_NAME"))
            found = Engine::EffectManager::LoadEffectFile(file, fileName);
        else
        {
            Log().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L0,
                        L"D3D9::D3DEffect::CreateFromNode No File to load ", GetName());
            // A node that names no file counts as a success, but there is no device effect:
            // GetHandle returns null and the setters pass over it.
            return true;
        }
        if (!found)
        {
            Log().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0,
                        L"D3D9::D3DEffect::CreateFromNode Loading failed! ", fileName, Engine::XML::Location(node));
            return false;
        }
        bool precompiled = false;
        node.GetAttributeValue(precompiled, L"PRECOMPILED");
        if (precompiled)
        {
            // The bytes are used as they lie in the file, without a detour through wide text. If
            // they can not be had, created is still false from Clear and is returned as such.
            std::shared_ptr<Engine::FileBuffer> buffer;
            if (file.GetFileBuffer(buffer) && buffer)
                created = createEffect(buffer->GetData(), buffer->GetSize());
            if (created)
                Log().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L1, L"D3D9::D3DEffect::CreateFromNode ",
                            GetName(), L" (cached) is OK");
            return created;
        }
        std::wstring text;
        if (!file.ReadText(text))
        {
            Log().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0,
                        L"D3D9::D3DEffect::CreateFromNode GetFileData() failed! ", fileName);
            return false;
        }
        // The key covers the text with its includes spliced in, so that a changed include does
        // not bring back the compiled form of the old one.
        return createFromSource(text, Preprocess(text), fileName, L"D3D9::D3DEffect::CreateFromNode");
    }

    // Gets the effect from the cache if it can, else compiles the source and stores the result.
    // The key only names the cache file and feeds the preprocessor hand-over; what gets compiled
    // is always source.
    bool D3DEffect::createFromSource(const std::wstring& source, const std::wstring& key,
                                     const std::wstring& sourceName, const wchar_t* where)
    {
        // buildMacros is called here for its side effect as well: it fills the macro array that
        // compileEffect hands to the compiler, so it has to run even when the cache is switched
        // off.
        const std::wstring cacheName = CacheFileName(key + buildMacros());
        Engine::File cached;
        // Looked for first: a missing cache file is the normal first start, not a file error.
        const bool haveCached = cacheAllowed(true) && Engine::EffectManager::OpenFirstFound(cached, cacheName);
        if (haveCached)
        {
            std::shared_ptr<Engine::FileBuffer> buffer;
            // Only the compiled form is taken from the cache: the effect maker takes any text as a
            // source, and a damaged file would then make an effect with nothing in it, for good.
            Platform::CompiledEffect checked;
            // The order matters: the bytes are checked before the device gets them, and checked is
            // filled for the driver comparison below. If createEffect refuses them it leaves
            // deviceEffect null, so the recompile starts afresh.
            if (cached.GetFileBuffer(buffer) && buffer &&
                Platform::ReadCompiledEffect(buffer->GetData(), buffer->GetSize(), checked) &&
                createEffect(buffer->GetData(), buffer->GetSize()))
            {
                created = true;
                Log().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L1, where, L" ", GetName(),
                            L" (cached) is OK");
                // A file made without this driver's programs (shipped with the game, or from before
                // a driver update) was built from its text just now: the programs that built are
                // kept beside it, so that the next start loads them as they are.
                if (checked.renderer != Platform::DriverIdentity() && cacheAllowed(false))
                {
                    // Identity and programs are replaced together, since programs are only of use
                    // to the driver that built them. On the next start the identities match and
                    // this rewrite is skipped, until the driver changes again.
                    checked.renderer = Platform::DriverIdentity();
                    checked.binaries = deviceEffect->GetProgramBinaries();
                    const std::vector<uint8_t> bytes = Platform::WriteCompiledEffect(checked);
                    writeCache(cacheName, bytes.data(), bytes.size(), cached.GetFilePtr().GetFileSystem(), where);
                }
                return true;
            }
            // Reached when the file was found but could not be read, was not a compiled effect or
            // was refused by the device. The code below then compiles from source and, where
            // saving is allowed, writes the file anew.
            Log().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0, where, L" ", GetName(),
                        L" Cache is not OK -> Trying recompile!");
        }
        // After a successful compileEffect this method owns the buffer and has to release it,
        // whether or not createEffect accepts the bytes.
        ID3DXBuffer* compiled = nullptr;
        if (!compileEffect(source, key, sourceName, &compiled))
            return false;
        // A file that was found but unusable is replaced in its own file system. Without one the
        // target is null, which leaves the choice of the place to WriteTo.
        if (cacheAllowed(false))
            writeCache(cacheName, compiled->GetBufferPointer(), compiled->GetBufferSize(),
                       haveCached ? cached.GetFilePtr().GetFileSystem() : nullptr, where);
        created = createEffect(compiled->GetBufferPointer(), compiled->GetBufferSize());
        compiled->Release();
        if (created)
            Log().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L1, where, L" ", GetName(), L" is OK");
        return created;
    }

    void D3DEffect::writeCache(const std::wstring& cacheName, const void* compiled, size_t size,
                               std::shared_ptr<Engine::IFileSystem> target, const wchar_t* where) const
    {
        Engine::File out;
        out.SetBuffer(Engine::FileBuffer(static_cast<const uint8_t*>(compiled), static_cast<unsigned>(size)));
        // Over the stale file where there was one and its file system takes files, else into the
        // first writable file system (the save folder, searched before the program's own). The
        // cache only saves time: an effect whose file can not be written is used as compiled.
        std::wstring why;
        try
        {
            // A plain false and a thrown Engine::error both end in the warning below; only the
            // exception adds a reason, otherwise why stays empty. Other exception types are not
            // caught here.
            if (out.WriteTo(cacheName, 0, std::move(target)))
                return;
        }
        catch (const Engine::error& failure)
        {
            why = L": " + failure.message;
        }
        Log().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, where, L" ", GetName(), L" cache file ",
                    cacheName, L" not written, the effect goes on as compiled", why);
    }

    // Compiles in two steps, each with its own error text: D3DXCreateEffectCompiler parses the
    // source, CompileEffect produces the binary. On true, output holds a buffer that the caller
    // must release.
    bool D3DEffect::compileEffect(const std::wstring& text, const std::wstring& preprocessed,
                                  const std::wstring& sourceName, ID3DXBuffer** output)
    {
        // A static initialiser runs once, so the preprocessor is installed before the first
        // compile and not again. The comma expression only serves to give the call a value.
        static const bool installed = (Platform::SetEffectPreprocessor(PreprocessForCompiler), true);
        (void)installed;
        const std::string bytes = Narrow(text);
        // Sets the hand-over for PreprocessForCompiler and takes it back on each way out,
        // exceptions included. It is declared after bytes and so destroyed before it, which keeps
        // the thread's pointers from outliving the text they point to.
        struct Known
        {
            explicit Known(const Preprocessed& known) { t_preprocessed = known; }
            ~Known() { t_preprocessed = Preprocessed(); }
        } known(Preprocessed{&bytes, &macroStrings, &preprocessed});
        // Has to live as long as the compiler, which calls it for the include files; the compiler
        // is released before this goes out of scope.
        D3DEffectInclude include(GetManager());
        ID3DXEffectCompiler* compiler = nullptr;
        ID3DXBuffer* errors = nullptr;
        if (D3DXCreateEffectCompiler(bytes.c_str(), static_cast<UINT>(bytes.size()), macroArray.data(), &include,
                                     D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY, &compiler, &errors) != D3D_OK)
        {
            // The error text lies inside the buffer, so it is copied into the message before the
            // buffer is released.
            fail(L"D3D9::D3DEffect::compileEffect ",
                 sourceName + L"\nD3DXCreateEffectCompiler() failed!\n" + BufferText(errors));
            if (errors)
                errors->Release();
            return false;
        }
        const HRESULT result = compiler->CompileEffect(D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY, output, &errors);
        compiler->Release();
        const std::wstring messages = BufferText(errors);
        if (errors)
            errors->Release();
        if (result != D3D_OK)
        {
            fail(L"D3D9::D3DEffect::compileEffect ", sourceName + L"\nCompileEffect() failed!\n" + messages);
            return false;
        }
        // A compile can succeed and still have something to say: such messages are logged as a
        // warning and the result stays good.
        if (!messages.empty())
            Log().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"D3D9::D3DEffect::compileEffect ", GetName(),
                        L" CompileEffect() erzeugte folgende Ausgabe:\n", messages);
        return true;
    }

    // Expects deviceEffect to be null, since the new pointer simply overwrites it; Clear and the
    // failure branch below see to that. Without a renderer or device the result is
    // D3DERR_INVALIDCALL, so this case is logged and refused like a D3DX failure.
    bool D3DEffect::createEffect(const void* data, size_t size)
    {
        IDirect3DDevice9* device = renderer ? renderer->GetDevice() : nullptr;
        ID3DXBuffer* errors = nullptr;
        const HRESULT result =
            device ? D3DXCreateEffect(device, data, static_cast<UINT>(size), nullptr, nullptr,
                                      D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY, nullptr, &deviceEffect, &errors)
                   : D3DERR_INVALIDCALL;
        const std::wstring messages = BufferText(errors);
        if (errors)
            errors->Release();
        if (result != D3D_OK)
        {
            // The setters and the signal handlers go by this pointer alone, so after a failure it
            // must be null.
            deviceEffect = nullptr;
            // The HRESULT is printed as a signed decimal: D3DERR_INVALIDCALL, 0x8876086C, appears
            // as -2005530516.
            fail(L"D3D9::D3DEffect::createEffect", L" " + GetName() + L" D3DXCreateEffect() failed! HRESULT:" +
                                                       std::to_wstring(result) + L"\n" + messages);
            return false;
        }
        if (!messages.empty())
            Log().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"D3D9::D3DEffect::createEffect ", GetName(),
                        L" D3DXCreateEffect() erzeugte folgende Ausgabe:\n", messages);
        return true;
    }

    // Effects are content: one that does not build is refused with its line, and the program
    // goes on without it rather than stopping at a message box.
    void D3DEffect::fail(const wchar_t* where, const std::wstring& message) const
    {
        Log().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0, where, message);
    }

    // As in the setters below, the parameter is looked up by its narrowed name on each call and
    // the HRESULT is dropped, so a name the effect does not have is passed over silently.
    void D3DEffect::setVector4Impl(const std::wstring& name, const Float4& value)
    {
        if (deviceEffect)
        {
            const D3DXVECTOR4 vector{value[0], value[1], value[2], value[3]};
            deviceEffect->SetVector(Narrow(name).c_str(), &vector);
        }
    }

    void D3DEffect::setVector3Impl(const std::wstring& name, const Float3& value)
    {
        // 12 bytes are three floats of 4 bytes. SetValue copies raw bytes, so the count has to fit
        // the parameter.
        if (deviceEffect)
            deviceEffect->SetValue(Narrow(name).c_str(), value.data(), 12);
    }

    void D3DEffect::setVector2Impl(const std::wstring& name, const Float2& value)
    {
        // 8 bytes: two floats.
        if (deviceEffect)
            deviceEffect->SetValue(Narrow(name).c_str(), value.data(), 8);
    }

    void D3DEffect::setMatrix4x4Impl(const std::wstring& name, const Matrix4x4& value)
    {
        if (deviceEffect)
        {
            D3DXMATRIX matrix;
            // Copies 16 floats, 64 bytes, in the order they are stored; nothing is transposed on
            // the way.
            std::memcpy(matrix.m, value.data(), sizeof matrix.m);
            deviceEffect->SetMatrix(Narrow(name).c_str(), &matrix);
        }
    }

    void D3DEffect::setMatrix3x3Impl(const std::wstring& name, const Matrix3x3& value)
    {
        // 36 bytes are nine floats, packed without padding between the rows.
        if (deviceEffect)
            deviceEffect->SetValue(Narrow(name).c_str(), value.data(), 36);
    }

    void D3DEffect::setFloatImpl(const std::wstring& name, float value)
    {
        if (deviceEffect)
            deviceEffect->SetFloat(Narrow(name).c_str(), value);
    }

    void D3DEffect::setIntImpl(const std::wstring& name, int32_t value)
    {
        if (deviceEffect)
            deviceEffect->SetInt(Narrow(name).c_str(), value);
    }

    // A null texture unbinds the parameter. The handle is cast without a check, so the texture has
    // to be a Direct3D 9 one.
    void D3DEffect::setTextureImpl(const std::wstring& name, std::shared_ptr<Engine::BaseTexture> texture)
    {
        if (deviceEffect)
            deviceEffect->SetTexture(Narrow(name).c_str(),
                                     texture ? static_cast<IDirect3DTexture9*>(texture->GetHandle()) : nullptr);
    }

    // Needed for values changed between BeginPass and EndPass; values set before BeginPass are
    // sent by BeginPass itself.
    void D3DEffect::CommitChanges()
    {
        if (deviceEffect)
            deviceEffect->CommitChanges();
    }

    int32_t D3DEffect::OnLostDevice()
    {
        // Runs before the test for a device effect, so the textures are marked even when there is
        // none.
        MarkTexturesDirty();
        if (!deviceEffect)
            return 0;
        // A D3DX effect holds a reference to each bound texture, and a default-pool texture still
        // referenced would make the device reset fail. The entries stay in the map, so the
        // textures can be bound again later.
        for (const auto& entry : textures)
            deviceEffect->SetTexture(Narrow(entry.first).c_str(), nullptr);
        deviceEffect->OnLostDevice();
        return 0;
    }

    // Only restores the effect's own device objects. Textures are not bound here; OnLostDevice has
    // marked them for that.
    int32_t D3DEffect::OnResetDevice()
    {
        if (deviceEffect)
            deviceEffect->OnResetDevice();
        return 0;
    }

    D3DEffectManager::D3DEffectManager(D3D9Renderer* renderer) : EffectManager(renderer), d3dRenderer(renderer)
    {
        // Effect files can test this macro to tell the back end. As a macro it is also part of the
        // cache key.
        AddDefaultMacro(defaultMacros, L"D3D9", L"1");
    }

    // Returns a bare new object, so the caller has to take ownership of it. The effect gets the
    // typed renderer pointer, which the manager only borrows.
    Engine::Effect* D3DEffectManager::newEffectImpl()
    {
        return new D3DEffect(d3dRenderer, L"New D3DEffect", this);
    }

    // Asks the manager first; without one, or when its read fails, the file is loaded directly.
    // That second attempt may succeed, and its bytes are then used like the first. On failure data
    // and bytes are left unset, and the error code makes the compile fail.
    HRESULT D3DEffectInclude::Open(D3DXINCLUDE_TYPE, const char* fileName, const void*, const void** data, UINT* bytes)
    {
        const std::wstring name = Engine::ToWide(fileName ? fileName : "", 0);
        std::shared_ptr<Engine::FileBuffer> buffer;
        if (manager && manager->ReadIncludeFile(name, buffer))
            return Hand(*buffer, data, bytes);
        // Read again, to tell which step failed.
        Engine::File file;
        if (!Engine::EffectManager::LoadEffectFile(file, name))
        {
            Engine::Log(Engine::LogLevel::ERR, Engine::LogThreshold::L0).Begin(nullptr)
                << L"D3D9::D3DEffectInclude::Open Loading failed! " << name;
            return static_cast<HRESULT>(0x80004005u);
        }
        if (!file.GetFileBuffer(buffer) || !buffer)
        {
            Engine::Log(Engine::LogLevel::ERR, Engine::LogThreshold::L0).Begin(nullptr)
                << L"D3D9::D3DEffectInclude::Open GetFileBuffer() failed! " << name;
            return static_cast<HRESULT>(0x80004005u);
        }
        return Hand(*buffer, data, bytes);
    }

    HRESULT D3DEffectInclude::Hand(const Engine::FileBuffer& buffer, const void** data, UINT* bytes)
    {
        // Copied because the shared buffer is only held until Open returns, while the compiler
        // reads the bytes until it calls Close. No terminator is added; the size tells the length.
        auto* copy = new uint8_t[buffer.GetSize()];
        std::memcpy(copy, buffer.GetData(), buffer.GetSize());
        *data = copy;
        *bytes = buffer.GetSize();
        return D3D_OK;
    }

    HRESULT D3DEffectInclude::Close(const void* data)
    {
        // Must match the new[] in Hand. A null pointer is fine, as delete[] ignores it.
        delete[] static_cast<const uint8_t*>(data);
        return D3D_OK;
    }
}
