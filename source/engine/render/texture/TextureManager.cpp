/*
 * Creates textures, registers them by name and fills the registry from XML definitions or from a
 * file search. A texture made on request waits in createdTextures until AddBaseTexture moves it to
 * the registry or ReleaseTexture drops it; the loading paths use textures that never enter that
 * list. Loading follows one order: apply the limits, create the texture from its source, register
 * it, then handle the parts that depend on it. The load limits and texture settings changed here
 * are shared by the whole process, so they also affect other managers.
 */
#include "engine/render/texture/TextureManager.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/io/File.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/IRenderer.h"
#include "engine/render/texture/ITextureAnimations.h"
#include "engine/render/texture/ImageCodec.h"
#include "engine/render/texture/Texture2D.h"
#include "engine/render/texture/TextureSettings.h"
#include "platform/win32/system/Clock.h"

#include <sstream>

namespace Engine
{
    namespace
    {
        // The record a TEXTURE_LOAD_PARAMS element starts from. Its maximum stays unbounded until
        // MAX_SIZE gives one, so that USE_MAX_SIZE alone limits nothing.
        TextureLoadParams freshLoadParams()
        {
            return TextureLoadParams();
        }

        std::wstring idText(const Object& object)
        {
            return std::to_wstring(object.GetObjectId());
        }
    }

    const UnitLog& TextureManager::Log()
    {
        // The log is allocated once and never deleted, so it can still be written to while other
        // static objects are being destroyed at exit.
        static const UnitLog* const log = new UnitLog(L"TEXTURE", L"Logs\\TextureManager.log");
        return *log;
    }

    TextureManager::TextureManager(IRenderer* renderer) : renderer(renderer)
    {
        InitImageLibrary();
    }

    TextureManager::~TextureManager() = default;

    TextureLoadParams& TextureManager::GetBaseLoadParams()
    {
        // One object for the process, handed out by mutable reference: LoadParams, ApplyParams and
        // Load all write to it, and a change stays in force for later loads.
        static TextureLoadParams params;
        return params;
    }

    void TextureManager::LoadParams(const XML::Node& node)
    {
        // The flag is only used after a successful read, so one variable can serve all the keys,
        // and a missing key leaves its setting alone.
        bool flag = false;
        if (node.GetAttributeValue(flag, L"MODIFY_INTERNAL_TIMER_ON_RESUME"))
            TextureSettings::MODIFY_INTERNAL_TIMER_ON_RESUME = flag;
        if (node.GetAttributeValue(flag, L"SUSPEND_ON_TEX_CREATE"))
            TextureSettings::SUSPEND_ON_TEX_CREATE = flag;
        if (node.GetAttributeValue(flag, L"SUSPEND_ON_TEX_LOAD"))
            TextureSettings::SUSPEND_ON_TEX_LOAD = flag;
        if (node.GetAttributeValue(flag, L"DEFAULT_AUTO_SUSPEND"))
            TextureSettings::DEFAULT_AUTO_SUSPEND = flag;
        if (const XML::Attribute* time = node.GetAttribute(L"DEFAULT_AUTO_SUSPEND_TIME"))
            TextureSettings::DEFAULT_AUTO_SUSPEND_TIME = time->GetULong(10);
        if (const XML::Node* base = node.FindChild(L"BASE_LOAD_PARAMS"))
            GetBaseLoadParams().Load(*base);
    }

    void TextureManager::ApplyParams(const std::map<std::wstring, std::wstring>& options)
    {
        // Returns null for an option that is not given, which leaves the setting as it was. For
        // the switches below, any text other than exactly "0" means on, even an empty one.
        const auto option = [&options](const wchar_t* name) -> const std::wstring* {
            const auto found = options.find(name);
            return found == options.end() ? nullptr : &found->second;
        };
        if (const std::wstring* value = option(L"TEXTURE_MODIFY_INTERNAL_TIMER_ON_RESUME"))
            TextureSettings::MODIFY_INTERNAL_TIMER_ON_RESUME = *value != L"0";
        if (const std::wstring* value = option(L"TEXTURE_SUSPEND_ON_TEX_CREATE"))
            TextureSettings::SUSPEND_ON_TEX_CREATE = *value != L"0";
        if (const std::wstring* value = option(L"TEXTURE_SUSPEND_ON_TEX_LOAD"))
            TextureSettings::SUSPEND_ON_TEX_LOAD = *value != L"0";
        if (const std::wstring* value = option(L"TEXTURE_OVERRIDE_AUTO_SUSPEND"))
            TextureSettings::DEFAULT_AUTO_SUSPEND = *value != L"0";
        if (const std::wstring* value = option(L"TEXTURE_OVERRIDE_AUTO_SUSPEND_TIME"))
            TextureSettings::DEFAULT_AUTO_SUSPEND_TIME =
                static_cast<uint32_t>(std::wcstoul(value->c_str(), nullptr, 10));
        // Up to three words in fixed order: maximum, minimum, ratio. "1024 0 0.5" sets a maximum
        // of 1024, turns the minimum off and scales by 0.5. A zero is needed to hold the place of
        // a limit that is not wanted, and words left out at the end change nothing.
        if (const std::wstring* value = option(L"TEXTURE_BASE_LOAD_PARAMS"))
        {
            TextureLoadParams& base = GetBaseLoadParams();
            std::wistringstream words(*value);
            words.imbue(std::locale::classic());
            std::wstring word;
            if (words >> word)
            {
                const long maximum = std::wcstol(word.c_str(), nullptr, 10);
                // Text that is not a number converts to 0 and so turns the limit off. The old
                // number stays stored, which means a later USE_MAX_SIZE alone brings it back.
                base.useMaxSize = maximum > 0;
                if (maximum > 0)
                    base.maxSize = static_cast<int32_t>(maximum);
            }
            if (words >> word)
            {
                const long minimum = std::wcstol(word.c_str(), nullptr, 10);
                base.useMinSize = minimum > 0;
                if (minimum > 0)
                    base.minSize = static_cast<int32_t>(minimum);
            }
            if (words >> word)
            {
                const float ratio = std::wcstof(word.c_str(), nullptr);
                base.useSizeVerh = ratio > 0.0f;
                if (ratio > 0.0f)
                    base.sizeVerh = ratio;
            }
        }
    }

    std::shared_ptr<Texture2D> TextureManager::CreateTexture2D()
    {
        std::shared_ptr<Texture2D> texture = newTexture2DImpl();
        if (!texture)
            return texture;
        // The texture is entered before the signal goes out, so a listener may already pass it to
        // ReleaseTexture or AddBaseTexture.
        createdTextures.insert(texture);
        textureAddedSignal.emit(texture);
        return texture;
    }

    void TextureManager::ReleaseTexture(std::weak_ptr<Texture2D> texture)
    {
        // The local pointer keeps the texture alive through the erase and the signal. A texture
        // that is gone, was already released or was not made by CreateTexture2D is ignored, so the
        // removal is announced once at most.
        const std::shared_ptr<Texture2D> held = texture.lock();
        if (!held || createdTextures.erase(held) == 0)
            return;
        textureRemovedSignal.emit(held);
    }

    bool TextureManager::AddBaseTexture(std::shared_ptr<BaseTexture> texture)
    {
        if (texture && AddTexture(texture))
        {
            Log().Write(LogLevel::DBG, LogThreshold::L3, L"Engine::TextureManager::AddBaseTexture", L" Texmanager ",
                        idText(*this), L" add Texture: ", texture->GetName());
            // The texture leaves the waiting list only after the registry has taken it; a refused
            // one stays there. Listeners hear of a waiting texture's removal first and then of its
            // addition. For a texture of another kind the cast gives null and ReleaseTexture does
            // nothing.
            ReleaseTexture(std::dynamic_pointer_cast<Texture2D>(texture));
            textureAddedSignal.emit(texture);
            return true;
        }
        // A null texture also ends here, with an empty name in the message.
        Log().Write(LogLevel::ERR, LogThreshold::L0, L"Engine::TextureManager::AddBaseTexture", L" Texmanager ",
                    idText(*this), L" could not add Texture: ", texture ? texture->GetName() : std::wstring(),
                    L" ! Name already used!");
        return false;
    }

    std::shared_ptr<Texture2D> TextureManager::newLoadTexture()
    {
        // Goes past createdTextures and the added signal, so a texture whose creation fails
        // disappears with its last pointer and no listener hears of it. The suspension has to come
        // before the source is loaded, which is why it happens here and not in the callers.
        std::shared_ptr<Texture2D> texture = newTexture2DImpl();
        if (texture && TextureSettings::SUSPEND_ON_TEX_LOAD.load())
            texture->Suspend();
        return texture;
    }

    void TextureManager::addDefaultAnimation(ITextureAnimations* animations, const std::wstring& name,
                                             const std::shared_ptr<Texture2D>& texture)
    {
        // Without a collection from the caller the engine's own is used; if there is no renderer,
        // engine or collection, no animation is made and the texture is still usable.
        if (!animations && renderer && renderer->GetEngine())
            animations = renderer->GetEngine()->GetTextureAnimations();
        if (animations)
            animations->AddDefaultAnimationFromTexture(name, texture);
    }

    void TextureManager::Load(const XML::Node& node, ITextureAnimations* animations, const TextureLoadParams& params)
    {
        const wchar_t* const where = L"Engine::TextureManager::Load";
        // Must come before the file search below, which loads with the base limits and not with
        // those in loadParams.
        if (const XML::Node* base = node.FindChild(L"TEXTURE_BASE_LOAD_PARAMS"))
            GetBaseLoadParams().Load(*base);
        TextureLoadParams loadParams = params;
        if (const XML::Node* own = node.FindChild(L"TEXTURE_LOAD_PARAMS"))
        {
            // The element replaces the caller's limits instead of adding to them: a maximum passed
            // in params is lost if the element does not name one itself.
            loadParams = freshLoadParams();
            loadParams.Load(*own);
        }
        if (const XML::Node* search = node.FindChild(L"AUTO_SEARCH_TEXTURES"))
        {
            std::wstring paths;
            // All three keys write to the same text, so if several are given FOLDER wins over DIR,
            // and DIR over DIRECTORY.
            search->GetAttributeValue(paths, L"DIRECTORY");
            search->GetAttributeValue(paths, L"DIR");
            search->GetAttributeValue(paths, L"FOLDER");
            bool createAnimation = false;
            search->GetAttributeValue(createAnimation, L"CREATE_ANIMATION");
            // Files found here are registered under their paths before the listed entries are
            // read, so an entry whose NAME equals such a path is skipped. They are not part of the
            // count or the time logged at the end.
            CreateAdd2DTexture(paths, createAnimation, nullptr, GetBaseLoadParams(), nullptr);
        }

        const uint32_t started = static_cast<uint32_t>(GetTickCount());
        uint32_t count = 0;
        for (const XML::Node* entry : node.GetChildren(L"TEXTUR2D", false))
        {
            const std::vector<const XML::Node*> parts = entry->GetChildren(L"TEX_PART", false);
            std::wstring name;
            // Checked before creation to spare the work of loading an image that could not be
            // registered. An entry without NAME passes, and AddBaseTexture decides on it later.
            if (entry->GetAttributeValue(name, L"NAME") && !GetTexture2D(name).expired())
            {
                Log().Write(LogLevel::ERR, LogThreshold::L0, where, L" Texmanager ", idText(*this),
                            L" could not create Texture '", name, L"' Name already used!", L" skipping ", parts.size(),
                            L" TEX_PARTs", XML::Location(*entry));
                continue;
            }
            const std::shared_ptr<Texture2D> texture = newLoadTexture();
            if (!texture)
                continue;
            const Texture2DCreateResult created = texture->CreateFromNode(*entry, loadParams);
            if (!created.ok)
                continue;
            // The parent has to be registered before its parts are made. If it is refused, leaving
            // the loop here skips the parts too, so none is registered without its parent.
            if (!AddBaseTexture(texture))
            {
                Log().Write(LogLevel::ERR, LogThreshold::L0, where, L" Texmanager ", idText(*this), L" skipping ",
                            parts.size(), L" TEX_PARTs (Parenttexture '", texture->GetName(), L"' could not be added)",
                            XML::Location(*entry));
                continue;
            }
            ++count;
            if (created.createDefaultAnimation)
                addDefaultAnimation(animations, created.animationName, texture);
            for (const XML::Node* partNode : parts)
            {
                std::wstring partName;
                if (partNode->GetAttributeValue(partName, L"NAME") && !GetTexture2D(partName).expired())
                {
                    Log().Write(LogLevel::ERR, LogThreshold::L0, where, L" Texmanager ", idText(*this),
                                L" could not create Texturepart '", partName, L"' Name already used!)",
                                XML::Location(*partNode));
                    // Only this part is dropped; its siblings and the parent stay.
                    continue;
                }
                const std::shared_ptr<Texture2D> part = newLoadTexture();
                if (!part)
                    continue;
                const Texture2DCreateResult partCreated = part->CreatePartFromTexture(*partNode, texture);
                // A part that was not created is never offered to the registry, and its animation
                // is added only once the registry has it.
                if (partCreated.ok && AddBaseTexture(part))
                {
                    ++count;
                    if (partCreated.createDefaultAnimation)
                        addDefaultAnimation(animations, partCreated.animationName, part);
                }
            }
        }
        // The tick counter has 32 bits and wraps after about 49.7 days. The unsigned subtraction
        // stays right across one wrap: from 4294967290 to 10 gives 16 milliseconds.
        const uint32_t elapsed = static_cast<uint32_t>(GetTickCount()) - started;
        Log().Write(LogLevel::INFO, LogThreshold::L1, where, L" Texmanager ", idText(*this), L" Loaded ", count,
                    L" Textures, Needed time: ", static_cast<float>(elapsed) / 1000.0f, L"s");
    }

    void TextureManager::CreateAdd2DTexture(const std::wstring& paths, const bool& createAnimation,
                                            ITextureAnimations* animations, const TextureLoadParams& params,
                                            FileSystems*)
    {
        const std::vector<FileEntry> entries = FileSystems::FindFiles(paths, 0);
        if (entries.empty())
            return;
        // One texture is kept ready ahead of the files. A file that cannot be opened or decoded
        // leaves it for the next one, and a fresh one is made only after a success. The one left
        // over at the end is simply dropped.
        std::shared_ptr<Texture2D> texture = newLoadTexture();
        for (const FileEntry& entry : entries)
        {
            if (!texture)
                return;
            // The path serves as the name, so a second search over the same folder skips the files
            // registered by the first.
            if (!GetTexture2D(entry.path).expired())
                continue;
            File file;
            if (!file.Open(entry))
                continue;
            if (!texture->CreateFromFile(file, params).ok)
                continue;
            // The name has to be set after creation and before registration: the animation takes
            // it from the texture, and the check above looks for it in later searches.
            texture->SetName(entry.path);
            if (createAnimation)
                addDefaultAnimation(animations, texture->GetName(), texture);
            AddBaseTexture(texture);
            // Needed even if AddBaseTexture refused the texture, because the old object already
            // holds this file's content and may belong to an animation.
            texture = newLoadTexture();
        }
    }

    std::weak_ptr<BaseTexture> RegistryTextureManager::GetBaseTexture(const std::wstring& name)
    {
        return Get(name);
    }

    std::weak_ptr<Texture2D> RegistryTextureManager::GetTexture2D(const std::wstring& name)
    {
        // The result is expired both for an unknown name and for a name held by a texture of
        // another kind. A caller that finds it expired can therefore still be refused by
        // AddTexture.
        return std::dynamic_pointer_cast<Texture2D>(Get(name));
    }

    std::vector<std::weak_ptr<Texture2D>> RegistryTextureManager::GetAllTextures2D()
    {
        // Weak pointers let callers walk the list without keeping textures alive, so each one must
        // be locked before use. Textures of other kinds are left out.
        std::vector<std::weak_ptr<Texture2D>> all;
        for (const std::shared_ptr<BaseTexture>& texture : GetAll())
            if (auto texture2D = std::dynamic_pointer_cast<Texture2D>(texture))
                all.push_back(texture2D);
        return all;
    }

    bool RegistryTextureManager::AddTexture(std::shared_ptr<BaseTexture> texture)
    {
        // Null is turned away before it reaches the registry, and false tells AddBaseTexture to
        // log the refusal.
        return texture && Add(std::move(texture));
    }
}
