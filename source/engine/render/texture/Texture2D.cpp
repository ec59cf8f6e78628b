/*
 * Creates a two-dimensional texture from an XML node, a file, a plain description or a part of
 * another texture, and gives access to its texels under a lock. Each way of creating records its
 * source, so that Create can repeat it later with resuming set, which for nodes, files and parts
 * keeps the settings of the first run. While suspended, a texture takes on its size and source but
 * no texels. A part that is not cut has no texels of its own: the texel calls climb through its
 * parents to the texture that has them, and the lock state is kept there.
 */
#include "engine/render/texture/Texture2D.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/io/File.h"
#include "engine/engine/io/FilePtr.h"
#include "engine/render/IRenderer.h"
#include "engine/render/texture/TextureManager.h"

#include <cmath>

namespace Engine
{
    namespace
    {
        constexpr uint32_t kTexture2DPriority = 0x7FFFFFFF;

        // Doubles from 1 until the value is reached: 300 gives 512 and 256 stays 256. Zero and
        // negative values come back unchanged.
        int32_t roundUpToPowerOfTwo(int32_t value)
        {
            if (value <= 1)
                return value <= 0 ? value : 1;
            uint32_t power = 1;
            while (power < static_cast<uint32_t>(value))
                power <<= 1;
            return static_cast<int32_t>(power);
        }

        // An empty extent gives 0 instead of a division by zero.
        float inverse(int32_t extent)
        {
            return extent != 0 ? 1.0f / static_cast<float>(extent) : 0.0f;
        }

        MyEngine* engineOf(IRenderer* renderer)
        {
            return renderer ? renderer->GetEngine() : nullptr;
        }
    }

    const UnitLog& Texture2D::Log()
    {
        // The log is created on first use and never deleted, so destructors that run at program
        // exit can still write to it.
        static const UnitLog* const log = new UnitLog(L"TEXTURE", L"Logs\\Texture2D.log");
        return *log;
    }

    Texture2D::Texture2D(IRenderer* renderer) : BaseTexture(renderer)
    {
        InitializeCriticalSection(&texelLock);
        SetRects(RECTANGLE<int>(), RECTANGLE<int>());
    }

    Texture2D::Texture2D(const Texture2D& other)
        : BaseTexture(other), imageRect(other.imageRect), textureRect(other.textureRect), imageWidth(other.imageWidth),
          imageHeight(other.imageHeight), textureWidth(other.textureWidth), textureHeight(other.textureHeight),
          imageInvWidth(other.imageInvWidth), imageInvHeight(other.imageInvHeight),
          textureInvWidth(other.textureInvWidth), textureInvHeight(other.textureInvHeight), scaleX(other.scaleX),
          scaleY(other.scaleY), pow2(other.pow2), parent(other.parent), cut(other.cut)
    {
        // A critical section must not be copied, so the copy initialises its own. The lock count
        // is not taken over either: a lock held on the other texture does not belong to this one.
        // The parent, in contrast, is shared by both.
        InitializeCriticalSection(&texelLock);
    }

    Texture2D::~Texture2D()
    {
        // The slots' own destructor leaves the language signal.
        DeleteCriticalSection(&texelLock);
    }

    // Packs the outcome together with the default animation settings; without an explicit
    // animation name the texture's own name is used.
    Texture2DCreateResult Texture2D::result(bool ok) const
    {
        Texture2DCreateResult answer;
        answer.ok = ok;
        answer.createDefaultAnimation = createDefaultAnimation;
        answer.animationName = defaultAnimationName.empty() ? GetName() : defaultAnimationName;
        return answer;
    }

    // The one place that keeps both rectangles, their sizes, the inverse sizes and the size in
    // info in step. A texture rectangle with no width and no height is derived from the image:
    // with pow2 set, an image of 300 by 200 gets a texture of 512 by 256. The derived rectangle
    // starts at the origin even when the image rectangle does not.
    void Texture2D::SetRects(const RECTANGLE<int>& image, const RECTANGLE<int>& texture)
    {
        imageRect = image;
        if (texture.right == texture.left && texture.bottom == texture.top)
        {
            int32_t w = image.GetWidth();
            int32_t h = image.GetHeight();
            if (pow2)
            {
                w = roundUpToPowerOfTwo(w);
                h = roundUpToPowerOfTwo(h);
            }
            textureRect = RECTANGLE<int>(0, 0, w, h);
        }
        else
        {
            textureRect = texture;
        }
        imageWidth = imageRect.GetWidth();
        imageHeight = imageRect.GetHeight();
        textureWidth = textureRect.GetWidth();
        textureHeight = textureRect.GetHeight();
        imageInvWidth = inverse(imageWidth);
        imageInvHeight = inverse(imageHeight);
        textureInvWidth = inverse(textureWidth);
        textureInvHeight = inverse(textureHeight);
        // info follows the image rectangle, not the rounded texture, so each call replaces
        // whatever size info held before.
        info.width = imageWidth;
        info.height = imageHeight;
    }

    void Texture2D::Save(XML::Node& node) const
    {
        BaseTexture::Save(node);
        if (cut)
            node.AddAttribute(XML::Attribute(L"CUT", true));
        if (pow2)
            node.AddAttribute(XML::Attribute(L"POW2", true));
        if (createDefaultAnimation)
        {
            node.AddAttribute(XML::Attribute(L"CREATE_DEFAULT_ANIMATION", true));
            if (!defaultAnimationName.empty())
                node.AddAttribute(XML::Attribute(L"DEFAULT_ANIMATION_NAME", defaultAnimationName));
        }
        // The rectangle is written in unscaled units, the reverse of what Load does. With scaleX
        // 0.5 a left edge of 50 is saved as 100 and becomes 50 again on loading. The casts cut off
        // fractions, so other scales can lose a texel.
        if (parent)
        {
            XML::Node rect(L"TEX_RECT");
            RECTANGLE<int>(static_cast<int>(static_cast<float>(imageRect.left) / scaleX),
                           static_cast<int>(static_cast<float>(imageRect.top) / scaleY),
                           static_cast<int>(static_cast<float>(imageRect.right) / scaleX),
                           static_cast<int>(static_cast<float>(imageRect.bottom) / scaleY))
                .Save(rect);
            node.AddChild(std::move(rect));
        }
        XML::Node fileInfo(L"FILE_INFO");
        info.Save(fileInfo);
        if (!fileInfo.GetAttributes().empty())
            node.AddChild(std::move(fileInfo));
        // Only textures that came from a file describe one, and a file that cannot be opened now
        // is left out without an error.
        if (!fileName.empty() && (source == TextureSource::BY_NODE || source == TextureSource::FROM_FILE))
        {
            File file;
            if (file.Open(fileName))
            {
                XML::Node description(L"FILE");
                file.Save(description);
                node.AddChild(std::move(description));
            }
        }
        colorKey.Save(node);
    }

    // Reads the settings of a node but creates no texels. scaleX and scaleY must be right before
    // the call, because the rectangle read here is multiplied by them.
    void Texture2D::Load(const XML::Node& node)
    {
        BaseTexture::Load(node);
        colorKey.Load(node);
        node.GetAttributeValue(cut, L"CUT");
        node.GetAttributeValue(pow2, L"POW2");
        RECTANGLE<int> rect;
        const XML::Node* rectNode = node.FindChild(L"TEX_RECT");
        // Without a TEX_RECT child the rectangle is read from the node itself.
        rect.Load(rectNode ? *rectNode : node, false);
        // This replaces the whole of info. The SetRects call at the end then sets the width and
        // height from the rectangle, whatever FILE_INFO said.
        if (const XML::Node* fileInfo = node.FindChild(L"FILE_INFO"))
            info = Texture2DInfo(*fileInfo);
        node.GetAttributeValue(createDefaultAnimation, L"CREATE_DEFAULT_ANIMATION");
        node.GetAttributeValue(defaultAnimationName, L"DEFAULT_ANIMATION_NAME");
        bool dependsOnLanguage = false;
        if (node.GetAttributeValue(dependsOnLanguage, L"DEPENDS_ON_LANGUAGE") && dependsOnLanguage)
        {
            // Disconnecting first keeps a second Load of the same texture from connecting it
            // twice.
            disconnectLanguage();
            connectLanguage();
        }
        SetRects(RECTANGLE<int>(static_cast<int>(static_cast<float>(rect.left) * scaleX),
                                static_cast<int>(static_cast<float>(rect.top) * scaleY),
                                static_cast<int>(static_cast<float>(rect.right) * scaleX),
                                static_cast<int>(static_cast<float>(rect.bottom) * scaleY)),
                 RECTANGLE<int>());
    }

    void Texture2D::connectLanguage()
    {
        // The engine is remembered so that disconnectLanguage leaves the same signal that was
        // joined here. Without a renderer there is no engine and nothing is connected.
        languages = engineOf(renderer);
        if (languages)
            languages->languageChangedSignal.connect(this, &Texture2D::onLanguageChanged, kTexture2DPriority);
    }

    void Texture2D::disconnectLanguage()
    {
        if (languages)
            languages->languageChangedSignal.disconnect(this);
        languages = nullptr;
    }

    int32_t Texture2D::onLanguageChanged(const std::wstring&)
    {
        // Repeats the recorded creation, so the content is made again from its source after the
        // language has changed.
        Create();
        return 0;
    }

    // Puts the settings back to their defaults and lets go of the parent and the language signal.
    // source, sourceNode, fileName and info are left alone. It has to run before Load in a
    // creation, because it clears flags that Load reads.
    void Texture2D::Release()
    {
        parent.reset();
        scaleX = 1.0f;
        scaleY = 1.0f;
        lockCount = 0;
        cut = false;
        pow2 = false;
        createDefaultAnimation = false;
        defaultAnimationName.clear();
        disconnectLanguage();
    }

    void Texture2D::SetAutoSuspend(const bool& on)
    {
        // Switching off also reaches the parent, since a part may depend on the parent's texels.
        // Switching on stays local, so one part cannot make a parent suspendable that others need;
        // IsAutoSuspend of a part still answers with the parent's state.
        if (parent && !on)
            parent->SetAutoSuspend(on);
        BaseTexture::SetAutoSuspend(on);
    }

    bool Texture2D::IsAutoSuspend() const
    {
        return parent ? parent->IsAutoSuspend() : BaseTexture::IsAutoSuspend();
    }

    const uint32_t& Texture2D::GetAutoSuspendSlots() const
    {
        return parent ? parent->GetAutoSuspendSlots() : BaseTexture::GetAutoSuspendSlots();
    }

    void Texture2D::AutoSuspendSlots(const uint32_t& mask)
    {
        // Unlike SetAutoSuspend, the mask goes up to the parent whatever its value, and a copy is
        // kept here as well.
        if (parent)
            parent->AutoSuspendSlots(mask);
        BaseTexture::AutoSuspendSlots(mask);
    }

    bool Texture2D::IsAutoSuspendSlot(const int& slot) const
    {
        return parent ? parent->IsAutoSuspendSlot(slot) : BaseTexture::IsAutoSuspendSlot(slot);
    }

    void Texture2D::AutoSuspendSlot(const bool& set, const int& slot)
    {
        if (parent)
            parent->AutoSuspendSlot(set, slot);
        BaseTexture::AutoSuspendSlot(set, slot);
    }

    // Makes this texture a part of newParent. Without cut it only refers to a rectangle of the
    // parent; with cut it gets texels of its own. newParent is taken by value, so it stays alive
    // through Release even when it is the parent being dropped.
    Texture2DCreateResult Texture2D::CreatePartFromTexture(const XML::Node& node, std::shared_ptr<Texture2D> newParent)
    {
        if (!newParent)
            return result(false);
        if (!suspended)
            newParent->GetHandle();
        if (!resuming)
            Release();
        parent = newParent;
        // Load can replace info with the node's FILE_INFO, so the parent's format is put back
        // after each Load. The loaded size becomes the part's own size, not the parent's.
        const auto takeParentFormat = [this] {
            info.format = parent->info.format;
            info.loadedWidth = info.width;
            info.loadedHeight = info.height;
        };
        if (!resuming)
        {
            // Release has just reset the scale to 1, and Load multiplies the rectangle by it, so
            // the parent's scale must be in place first. With a parent at scale 0.5, a node
            // rectangle from 100 to 300 becomes 50 to 150.
            scaleX = parent->scaleX;
            scaleY = parent->scaleY;
            fileName = parent->fileName;
            info = parent->info;
            Load(node);
            takeParentFormat();
            source = TextureSource::FROM_PARENT;
            sourceNode = node;
            // A cut part has a texture to itself, so its rectangle starts at the origin: 64 to 192
            // in the parent becomes 0 to 128.
            if (cut)
                SetRects(RECTANGLE<int>(0, 0, info.width, info.height), RECTANGLE<int>());
        }
        const wchar_t* const where = L"Engine::Texture2D::CreatePartFromTexture";
        if (suspended)
        {
            // Counts as created although no texels were made; Create can produce them later from
            // sourceNode and parent.
            created = true;
            Log().Write(LogLevel::INFO, LogThreshold::L2, where, cut ? L" cutted" : L"", L" TEXPART: ", GetName(),
                        L" is Suspended OK");
            return result(true);
        }
        bool ok = false;
        if (cut)
        {
            // The image rectangle was moved to the origin after the first Load. Loading again
            // brings back its place in the parent before the implementation runs.
            Load(node);
            takeParentFormat();
            ok = createPartFromTextureImpl(node);
            if (ok)
            {
                // From here on the rectangles describe the part's own texture, no longer a region
                // of the parent. A 100 by 60 part with pow2 set has the image at 100 by 60 and the
                // texture at 128 by 64.
                SetRects(RECTANGLE<int>(0, 0, imageWidth, imageHeight),
                         RECTANGLE<int>(0, 0, pow2 ? textureWidth : imageWidth, pow2 ? textureHeight : imageHeight));
                ApplyColorKeys(colorKey);
                SetCanSuspend(false);
                // Because parent is set, this switches automatic suspending off for the parent as
                // well.
                SetAutoSuspend(false);
                Log().Write(LogLevel::INFO, LogThreshold::L2, where, resuming ? L" Resuming" : L" Loading",
                            L" cutted TEXPART: ", GetName(), L" is OK");
            }
            else
            {
                Log().Write(LogLevel::ERR, LogThreshold::L0, where, L" couldn't ", resuming ? L"resume" : L"load",
                            L" cutted TEXPART: ", GetName());
            }
        }
        else
        {
            // No texels are made. Setting created is enough for texelOwner to climb from here to
            // the parent; before that it returns null.
            created = true;
            ApplyColorKeys(colorKey);
            ok = true;
            Log().Write(LogLevel::INFO, LogThreshold::L2, where, resuming ? L" Resuming" : L" Loading", L" TEXPART: ",
                        GetName(), L" is OK");
        }
        return result(ok);
    }

    Texture2DCreateResult Texture2D::CreateFromNode(const XML::Node& node, const TextureLoadParams& params)
    {
        const wchar_t* const where = L"Engine::Texture2D::CreateFromNode";
        if (!resuming)
            pow2 = false;
        File file;
        bool found = false;
        std::wstring path;
        // The FILE child wins over FILE_NAME, which wins over FILE_NAME_COMPRESSED; the later ones
        // are not tried when an earlier one is present but fails to open.
        if (const XML::Node* description = node.FindChild(L"FILE"))
        {
            file = File(*description);
            found = file.IsAttached();
        }
        else if (node.GetAttributeValue(path, L"FILE_NAME"))
        {
            found = file.Open(path);
        }
        else if (node.GetAttributeValue(path, L"FILE_NAME_COMPRESSED"))
        {
            found = file.Open(path, 1);
        }
        // When the file did not open, the requested path still ends up in the error message.
        fileName = file.GetFileName().empty() ? path : file.GetFileName();
        // The file is read before Release, so an unreadable one leaves the parent, the scale and
        // the language connection as they were.
        std::shared_ptr<FileBuffer> buffer = readFile(where, file, found, &node);
        if (!buffer)
            return result(false);
        TextureQuality quality;
        TextureLoadParams ownParams = params;
        if (!resuming)
        {
            // Release clears the flags that Load sets, so the order matters. Limits in the node
            // are loaded over a copy of the caller's parameters. When resuming, all of this is
            // skipped and the settings of the first creation stay in force.
            Release();
            Load(node);
            if (const XML::Node* limits = node.FindChild(L"QUALTIY"))
                quality = TextureQuality(*limits);
            if (const XML::Node* loadParams = node.FindChild(L"TEXTUR_LOAD_PARAMS"))
                ownParams.Load(*loadParams);
            source = TextureSource::BY_NODE;
            sourceNode = node;
        }
        return createFromBuffer(where, &node, std::move(buffer), quality, ownParams);
    }

    // Returns null after logging the reason. The message uses fileName, so callers set that first;
    // node serves only to give a location and may be null.
    std::shared_ptr<FileBuffer> Texture2D::readFile(const wchar_t* where, File& file, bool found,
                                                    const XML::Node* node) const
    {
        if (!found)
        {
            Log().Write(LogLevel::ERR, LogThreshold::L0, where, L" Loading failed! ", fileName, XML::Location(node));
            return nullptr;
        }
        std::shared_ptr<FileBuffer> buffer;
        // A call that reports success but delivers no buffer counts as a failure too.
        if (!file.GetFileBuffer(buffer) || !buffer)
        {
            Log().Write(LogLevel::ERR, LogThreshold::L0, where, L" GetFileBuffer() failed! ", fileName,
                        XML::Location(node));
            return nullptr;
        }
        return buffer;
    }

    Texture2DCreateResult Texture2D::CreateFromFile(File& file, const TextureLoadParams& params)
    {
        const wchar_t* const where = L"Engine::Texture2D::CreateFromFile";
        fileName = file.GetFileName();
        std::shared_ptr<FileBuffer> buffer = readFile(where, file, file.IsAttached(), nullptr);
        if (!buffer)
            return result(false);
        if (!resuming)
        {
            Release();
            // Create opens fileName again for this source, so only the name has to be remembered,
            // not the file.
            source = TextureSource::FROM_FILE;
        }
        return createFromBuffer(where, nullptr, std::move(buffer), TextureQuality(), params);
    }

    // The common second half of creation from a node and from a file. The first run reads the
    // image header and settles the final size; a resuming run skips that and decodes to the size
    // already in info, so quality and params have no effect on it.
    Texture2DCreateResult Texture2D::createFromBuffer(const wchar_t* where, const XML::Node* node,
                                                      std::shared_ptr<FileBuffer> buffer, const TextureQuality& quality,
                                                      const TextureLoadParams& params)
    {
        if (!resuming)
        {
            // A file that would never decode is refused now, with its reason, rather than kept
            // as a suspended texture that fails each time it is drawn.
            std::wstring refusal;
            if (!ReadImageInfo(buffer, info, &refusal))
            {
                Log().Write(LogLevel::ERR, LogThreshold::L0, where, L" ", fileName, L" refused: ", refusal,
                            XML::Location(node));
                return result(false);
            }
            info.width = info.loadedWidth;
            info.height = info.loadedHeight;
            if (params.UsesAnyLimit())
            {
                info.filter = TextureFilter::TRIANGLE;
                int32_t size[2] = {info.width, info.height};
                float scale[2] = {1.0f, 1.0f};
                // Apply works on the size and scale in place. The resulting scale is kept because
                // parts of this texture multiply their rectangles by it, which keeps them on the
                // same area of a reduced image.
                quality.Apply(size, scale, params);
                info.width = size[0];
                info.height = size[1];
                scaleX = scale[0];
                scaleY = scale[1];
            }
            // This replaces the rectangle that Load took from the node: a texture made from a file
            // covers the whole image. pow2 still comes from the node and rounds the texture size.
            SetRects(RECTANGLE<int>(0, 0, info.width, info.height), RECTANGLE<int>());
        }
        if (suspended)
        {
            // The buffer is dropped without decoding. Size and source are known, which is all
            // Create needs to make the texels later.
            created = true;
            Log().Write(LogLevel::INFO, LogThreshold::L2, where, L" ", fileName, L" ", GetName(), L" is Suspended OK");
            return result(true);
        }
        const int32_t maximum[2] = {info.width == INT_MAX ? 0 : info.width, info.height == INT_MAX ? 0 : info.height};
        const int32_t filter = info.filter;
        DecodedImage image = DecodeImageTexels(buffer, maximum, filter, false);
        if (!image.ok)
        {
            Log().Write(LogLevel::ERR, LogThreshold::L0, where, L" DecodeImage() failed! ", fileName,
                        image.refusal.empty() ? L"" : L": ", image.refusal, XML::Location(node));
            return result(false);
        }
        // The format the decoder produced replaces whatever info held, before the implementation
        // creates the texture.
        info.format = DisplayFormat::Enumeration(image.format);
        const bool ok = node ? createFromNodeImpl(*node, image) : createFromFileImpl(image);
        if (ok)
        {
            // Keys are applied again whenever the image is decoded again: writing them leaves
            // the texture as free to be suspended as it was.
            const bool couldSuspend = CanSuspend();
            ApplyColorKeys(colorKey);
            SetCanSuspend(couldSuspend);
            // What is drawn into a render target is not in the file, so decoding again could not
            // bring it back. Such a texture must therefore stay loaded.
            if (info.bindFlags & BindFlags::RENDER_TARGET)
            {
                SetCanSuspend(false);
                SetAutoSuspend(false);
            }
            Log().Write(LogLevel::INFO, LogThreshold::L2, where, resuming ? L" Resuming " : L" Loading ", fileName,
                        L" ", GetName(), L" is OK");
        }
        else
        {
            Log().Write(LogLevel::ERR, LogThreshold::L0, where, L" couldn't ", resuming ? L"resume" : L"load",
                        L" Texture: ", fileName, L" ", GetName(), XML::Location(node));
        }
        return result(ok);
    }

    // Creates a texture with no file behind it. It releases the old settings even when resuming,
    // because everything it needs is in description. The answer is not built with result, so its
    // animation fields keep their defaults.
    Texture2DCreateResult Texture2D::CreateFromUserEingabe(const Texture2DInfo& description)
    {
        Release();
        pow2 = false;
        info = description;
        created = false;
        source = TextureSource::BY_USER;
        SetRects(RECTANGLE<int>(0, 0, info.width, info.height), RECTANGLE<int>());
        const wchar_t* const where = L"Engine::Texture2D::CreateFromUserEingabe";
        Texture2DCreateResult answer;
        if (suspended)
        {
            created = true;
            Log().Write(LogLevel::INFO, LogThreshold::L2, where, L" ", GetName(), L" is Suspended OK");
            answer.ok = true;
            return answer;
        }
        // Without a requested format the one already in the description is used.
        if (info.requestedFormat != DisplayFormat::UNKNOWN)
            info.format = info.requestedFormat;
        answer.ok = createFromUserEingabeImpl();
        if (answer.ok)
        {
            if (info.bindFlags & BindFlags::RENDER_TARGET)
            {
                SetCanSuspend(false);
                SetAutoSuspend(false);
            }
            // There is no image that could have had another size, so the loaded size is the size
            // created.
            info.loadedWidth = info.width;
            info.loadedHeight = info.height;
            Log().Write(LogLevel::INFO, LogThreshold::L2, where, resuming ? L" Resuming " : L" Creating ", GetName(),
                        L" is OK");
        }
        else
        {
            Log().Write(LogLevel::ERR, LogThreshold::L0, where, L" couldn't create Texture: ", GetName());
        }
        return answer;
    }

    // Repeats the last creation from its recorded source, with resuming set so that the called
    // method keeps the existing settings where it can. An unknown source, or a file that no longer
    // opens, gives false.
    bool Texture2D::Create()
    {
        resuming = true;
        bool ok = false;
        switch (source)
        {
        case TextureSource::BY_NODE:
        {
            const XML::Node node = sourceNode;
            ok = CreateFromNode(node, TextureManager::GetBaseLoadParams()).ok;
            break;
        }
        case TextureSource::FROM_PARENT:
        {
            const XML::Node node = sourceNode;
            ok = CreatePartFromTexture(node, parent).ok;
            break;
        }
        case TextureSource::BY_USER:
        {
            // A copy is needed here: the called method assigns to info and changes its size while
            // it still holds the description by reference.
            const Texture2DInfo description = info;
            ok = CreateFromUserEingabe(description).ok;
            break;
        }
        case TextureSource::FROM_FILE:
        {
            File file;
            if (file.Open(fileName))
                ok = CreateFromFile(file, TextureManager::GetBaseLoadParams()).ok;
            break;
        }
        default:
            break;
        }
        resuming = false;
        return ok;
    }

    // Climbs from a part to the texture that holds its texels. A cut part ends the climb because
    // it has its own. The result is null as soon as a texture on the way is not created, which
    // makes the lock and texel calls fail instead of touching missing texels.
    Texture2D* Texture2D::texelOwner()
    {
        Texture2D* owner = this;
        while (owner->created && owner->parent && !owner->cut)
            owner = owner->parent.get();
        return owner->created ? owner : nullptr;
    }

    // The same climb as texelOwner but without asking whether anything is created. It returns an
    // empty pointer when this texture is itself the storage, not a pointer to itself.
    std::shared_ptr<Texture2D> Texture2D::GetStorageTexture()
    {
        Texture2D* at = this;
        std::shared_ptr<Texture2D> held;
        while (at->parent && !at->cut)
        {
            // The parent is copied into held before at moves on, so the texture being read stays
            // alive until its own parent is held.
            held = at->parent;
            at = held.get();
        }
        return held;
    }

    RECTANGLE<int> Texture2D::GetStorageRect()
    {
        const std::shared_ptr<Texture2D> storage = GetStorageTexture();
        return storage ? storage->imageRect : imageRect;
    }

    // Locks a rectangle on the texture that owns the texels. rect is passed on unchanged, so for a
    // part it is given in the owner's coordinates. Equal locks nest and need as many Unlock calls.
    bool Texture2D::Lock(const RECTANGLE<int>& rect, const int32_t& flags, const uint16_t& level)
    {
        Texture2D* owner = texelOwner();
        if (!owner)
            return false;
        if (owner->lockCount > 0)
        {
            Platform::CriticalSectionLock held(owner->texelLock);
            // Only the same lock may be taken again: any other would hand out texels of a
            // rectangle, level or access that was never locked.
            const bool same = owner->lockedRect.left == rect.left && owner->lockedRect.right == rect.right &&
                              owner->lockedRect.top == rect.top && owner->lockedRect.bottom == rect.bottom &&
                              owner->lockFlags == flags && owner->lockLevel == level;
            if (!same)
                return false;
            ++owner->lockCount;
            return true;
        }
        // A suspended owner needs its texels back before the implementation can lock them.
        owner->Resume();
        Platform::CriticalSectionLock held(owner->texelLock);
        if (owner->lockImpl(rect, flags, level))
        {
            owner->lockCount = 1;
            owner->lockedRect = rect;
            owner->lockFlags = flags;
            owner->lockLevel = level;
            // The fill and set loops run over this size, with coordinates that count from the
            // corner of the locked rectangle.
            owner->lockedWidth = rect.GetWidth();
            owner->lockedHeight = rect.GetHeight();
        }
        // The count is still 0 here if the implementation refused.
        return owner->lockCount > 0;
    }

    bool Texture2D::Unlock(const uint16_t& level)
    {
        Texture2D* owner = texelOwner();
        if (!owner)
            return false;
        Platform::CriticalSectionLock held(owner->texelLock);
        if (owner->lockCount <= 0 || level != owner->lockLevel)
            return false;
        // Only the last Unlock reaches the implementation: after two equal locks the first call
        // just lowers the count from 2 to 1. If the implementation fails, the count stays at 1 and
        // the texture remains locked.
        if (owner->lockCount == 1 && !owner->unlockImpl(level))
            return false;
        --owner->lockCount;
        return true;
    }

    bool Texture2D::GetTexel(ColorRGBA& colour, const int32_t& x, const int32_t& y)
    {
        Texture2D* owner = texelOwner();
        // Refused while a lock is held; GetLockedTexel is the way to read then.
        if (!owner || owner->lockCount > 0)
            return false;
        owner->Resume();
        Platform::CriticalSectionLock held(owner->texelLock);
        return owner->getTexelImpl(colour, x, y);
    }

    // Reads through a lock taken earlier, and fails without one. x and y are the same locked
    // coordinates the fill loop uses, starting at 0.
    bool Texture2D::GetLockedTexel(ColorRGBA& colour, const int32_t& x, const int32_t& y)
    {
        Texture2D* owner = texelOwner();
        return owner && owner->lockCount > 0 && owner->getLockedTexelImpl(colour, x, y);
    }

    bool Texture2D::SetLockedTexel(const ColorRGBA& colour, const int32_t& x, const int32_t& y)
    {
        Texture2D* owner = texelOwner();
        return owner && owner->lockCount > 0 && owner->setLockedTexelImpl(colour, x, y);
    }

    bool Texture2D::FillLocked(const ColorRGBA& colour)
    {
        Texture2D* owner = texelOwner();
        if (!owner || owner->lockCount <= 0)
            return false;
        owner->fillLockedImpl(colour);
        return true;
    }

    bool Texture2D::fillLockedImpl(const ColorRGBA& colour)
    {
        for (int32_t y = 0; y < lockedHeight; ++y)
            for (int32_t x = 0; x < lockedWidth; ++x)
                setLockedTexelImpl(colour, x, y);
        return true;
    }

    bool Texture2D::Fill(const ColorRGBA& colour, const RECTANGLE<int>& rect, const uint16_t& level)
    {
        Texture2D* owner = texelOwner();
        // An existing lock is refused here, because Lock would otherwise accept an equal one and
        // this call would write inside someone else's lock.
        if (!owner || owner->lockCount > 0)
            return false;
        if (!Lock(rect, LockFlags::DISCARD, level))
            return false;
        FillLocked(colour);
        return Unlock(level);
    }

    // Writes rows of four bytes per texel, in the order red, green, blue, alpha. Rows start pitch
    // bytes apart, so a tightly packed rectangle 100 wide needs a pitch of 400. The buffer must
    // hold as many rows as rect is high.
    bool Texture2D::SetTexels(const RECTANGLE<int>& rect, const uint8_t* rgba, size_t pitch, const uint16_t& level,
                              int32_t flags)
    {
        Texture2D* owner = texelOwner();
        if (!owner || owner->lockCount > 0 || !rgba)
            return false;
        if (!Lock(rect, flags, level))
            return false;
        owner->setLockedTexelsImpl(rgba, pitch);
        return Unlock(level);
    }

    bool Texture2D::setLockedTexelsImpl(const uint8_t* rgba, size_t pitch)
    {
        for (int32_t y = 0; y < lockedHeight; ++y, rgba += pitch)
            for (int32_t x = 0; x < lockedWidth; ++x)
            {
                // Bytes are mapped to the range 0 to 1: 255 gives 1.0 and 51 gives 0.2.
                const uint8_t* texel = rgba + static_cast<size_t>(x) * 4;
                setLockedTexelImpl(
                    ColorRGBA(texel[0] / 255.0f, texel[1] / 255.0f, texel[2] / 255.0f, texel[3] / 255.0f), x, y);
            }
        return true;
    }

    // Copies texel by texel between two rectangles of equal size; nothing is scaled. SharedTexture
    // uses it to carry its parts over to a new page.
    bool Texture2D::CopyColorFrom(const RECTANGLE<int>& from, const RECTANGLE<int>& to, const uint16_t& level,
                                  std::weak_ptr<Texture2D> sourceTexture)
    {
        const std::shared_ptr<Texture2D> other = sourceTexture.lock();
        if (!other || !other->created || !created)
            return false;
        if (from.GetWidth() != to.GetWidth() || from.GetHeight() != to.GetHeight())
            return false;
        // The source is locked first. If both textures share one owner, the second lock differs in
        // its flags from this one and is refused, so the copy fails instead of reading and writing
        // the same storage.
        if (!other->Lock(from, LockFlags::READ, level))
            return false;
        bool ok = false;
        if (Lock(to, LockFlags::DISCARD, level))
        {
            Texture2D* owner = texelOwner();
            ColorRGBA colour;
            for (int32_t y = 0; owner && y < owner->lockedHeight; ++y)
                for (int32_t x = 0; x < owner->lockedWidth; ++x)
                    if (other->GetLockedTexel(colour, x, y))
                        SetLockedTexel(colour, x, y);
            ok = Unlock(level);
        }
        // Unlock stands on the left so that the source is released even when the copy failed.
        return other->Unlock(level) && ok;
    }
}
