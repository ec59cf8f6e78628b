#include "game/misc/profile/ProfilManager.h"

#include "engine/engine/core/PrintableExcerpt.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/core/StringHelpers.h"
#include "engine/engine/io/File.h"
#include "engine/engine/io/FilePtr.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace Misc
{
    template class ProfilManager<BaseProfil>;

    namespace
    {
        const std::wstring kRootElement = L"PROFILMANAGER";
        const std::wstring kBadSuffix = L".bad";
        // The end of a document is looked for in this many bytes at most.
        constexpr uint32_t kTailBytes = 4096;

        std::atomic<bool>& compressedSaving()
        {
            static std::atomic<bool> compressed{false};
            return compressed;
        }

        // The last bytes of the document as text, enough to see how it ends: UTF-16 by its
        // byte-order mark, anything else byte by byte (every encoding the reader takes keeps
        // ASCII as it is, and only ASCII matters here).
        std::wstring TailText(const Engine::FileBuffer& buffer)
        {
            const uint8_t* const data = buffer.GetData();
            const uint32_t size = buffer.GetSize();
            std::wstring tail;
            if (size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF)))
            {
                const bool little = data[0] == 0xFF;
                const uint32_t units = (size - 2) / 2;
                const uint32_t first = units > kTailBytes / 2 ? units - kTailBytes / 2 : 0;
                for (uint32_t unit = first; unit < units; ++unit)
                {
                    const uint8_t* at = data + 2 + 2 * unit;
                    tail.push_back(static_cast<wchar_t>(little ? (at[1] << 8 | at[0]) : (at[0] << 8 | at[1])));
                }
                return tail;
            }
            const uint32_t first = size > kTailBytes ? size - kTailBytes : 0;
            for (uint32_t i = first; i < size; ++i)
                tail.push_back(static_cast<wchar_t>(data[i]));
            return tail;
        }

        bool IsBlank(wchar_t c)
        {
            return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\0';
        }

        // Whether the document ends with the root's end: its closing tag, or the end of the tag
        // itself for a root without content. Blanks and comments after it do not count. A file
        // cut short ends inside the root, which the reader tolerates, keeping what it got.
        bool EndsWithRoot(const Engine::FileBuffer& buffer, const Engine::XML::Node& root)
        {
            std::wstring_view text;
            const std::wstring tail = TailText(buffer);
            text = tail;
            for (;;)
            {
                while (!text.empty() && IsBlank(text.back()))
                    text.remove_suffix(1);
                if (!text.ends_with(L"-->"))
                    break;
                const size_t opened = text.rfind(L"<!--");
                if (opened == std::wstring_view::npos)
                    return false;
                text = text.substr(0, opened);
            }
            if (!text.ends_with(L'>'))
                return false;
            text.remove_suffix(1);
            while (!text.empty() && IsBlank(text.back()))
                text.remove_suffix(1);
            if (text.ends_with(L"</" + root.GetName()))
                return true;
            const bool withoutContent = root.GetChildCount(std::wstring(), true) == 0 && root.GetPropertyCount() == 0;
            return withoutContent && text.ends_with(L'/');
        }

    }

    void KeepProfilFileAside(const std::wstring& path, const std::wstring& why, const std::wstring& logPrefix)
    {
        const std::wstring badPath = path + kBadSuffix;
        bool kept = false;
        try
        {
            Engine::File damaged;
            // The bytes as they are stored, inflated or not: whatever can still be saved from
            // them is in there.
            kept = damaged.Open(path) && damaged.WriteTo(badPath, 0, nullptr);
        }
        catch (const Engine::error&)
        {
            kept = false;
        }
        ProfilLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0, logPrefix, L" ", path, why,
                          kept ? L": kept as " + badPath : L": could not be kept as " + badPath, L"!");
    }

    BaseProfilManager::BaseProfilManager() : variables(L"VARIABLES")
    {
    }

    BaseProfilManager::~BaseProfilManager() = default;

    void BaseProfilManager::Load(const Engine::XML::Node& root)
    {
        if (const Engine::XML::Node* stored = root.GetChild(L"VARIABLES", -1, false))
            variables = *stored;
        bool compressed = false;
        if (root.GetAttributeValue(compressed, L"SAVE_COMPRESSED"))
            SetCompressedSaving(compressed);
    }

    void BaseProfilManager::Load(Engine::XML::Node&& root)
    {
        if (Engine::XML::Node* stored = root.GetChild(L"VARIABLES", -1, false))
        {
            variables = std::move(*stored);
            root.RemoveChild(stored);
        }
        Load(static_cast<const Engine::XML::Node&>(root));
    }

    bool BaseProfilManager::IsCompressedSaving()
    {
        return compressedSaving().load();
    }

    void BaseProfilManager::SetCompressedSaving(bool compressed)
    {
        compressedSaving().store(compressed);
    }

    std::wstring ProfilManagerLogPrefix(const std::string& readableProfilType)
    {
        return L"Misc::ProfilManager<" + Engine::ToWide(readableProfilType, 0) + L">::";
    }

    ProfilFileRead ReadProfilFile(const std::wstring& path, Engine::XML::Node& root, const std::wstring& logPrefix)
    {
        // Looked for first: the normal first start, without a file, is no error to log.
        const Engine::FileSystems::List& mounted = Engine::FileSystems::Get();
        const bool exists = !path.empty() && std::any_of(mounted.begin(), mounted.end(), [&](const auto& fileSystem) {
            return fileSystem->Exists(path);
        });
        if (!exists)
            return ProfilFileRead::MISSING;
        Engine::File file;
        errno = 0;
        bool opened = false;
        try
        {
            opened = file.Open(path);
        }
        catch (const Engine::error&)
        {
            opened = false;
        }
        if (!opened)
        {
            // A file held by another user, locked by another program or on a failing disk: the
            // player's progress may well be in there.
            const int reason = errno;
            ProfilLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0, logPrefix, L" ", path,
                              L" can not be opened (",
                              reason != 0 ? Engine::ToWide(std::strerror(reason), 0) : std::wstring(L"reason unknown"),
                              L"): it is left as it is!");
            return ProfilFileRead::UNREADABLE;
        }
        // Read in (and inflated) once: the reader's copy of the file shares these contents.
        Engine::FilePtr& contents = file.GetFilePtr();
        contents.ReadIn(true);
        if (!root.Load(file))
        {
            root.Clear();
            KeepProfilFileAside(path, L" does not load", logPrefix);
            return ProfilFileRead::DAMAGED;
        }
        if (root.GetName() != kRootElement)
        {
            const std::wstring found = root.GetName();
            root.Clear();
            KeepProfilFileAside(path, L" has the root " + Engine::PrintableExcerpt(found) + L", not " + kRootElement,
                                logPrefix);
            return ProfilFileRead::DAMAGED;
        }
        if (!contents.GetBuffer() || !EndsWithRoot(*contents.GetBuffer(), root))
        {
            root.Clear();
            KeepProfilFileAside(path, L" ends before its root element does", logPrefix);
            return ProfilFileRead::DAMAGED;
        }
        return ProfilFileRead::READ;
    }

    bool WriteProfilFile(const std::wstring& path, const Engine::XML::Node& root, bool compressed,
                         const std::wstring& logPrefix)
    {
        if (root.Save(path, compressed ? 1 : 0, true, nullptr))
            return true;
        ProfilLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0, logPrefix, L" ", path,
                          L" not written, the file stays as it was!");
        return false;
    }
}
