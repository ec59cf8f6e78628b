/*
 * Packs an effect's text, driver identity and program binaries into one checksummed byte block and
 * unpacks it again. Writing builds the payload first and then puts the header in front; reading
 * checks the header against the whole payload before it walks the fields through a bounds-checked
 * Reader. The two directions must keep the same field order, and a change of layout needs a new
 * CompiledEffectVersion so that old blocks are refused.
 */
#include "platform/d3dx/EffectBinary.h"

#include <epoxy/gl.h>

#include <cstring>

namespace Platform
{
    namespace
    {
        constexpr uint8_t kMagic[4] = {'M', 'J', 'F', 'X'};
        constexpr size_t kHeaderSize = 16;

        uint32_t Checksum(const uint8_t* bytes, size_t size)
        {
            uint32_t hash = 2166136261u;
            for (size_t i = 0; i < size; ++i)
                hash = (hash ^ bytes[i]) * 16777619u;
            return hash;
        }

        // Shifting out the bytes fixes the order whatever the host's endianness: 0x0102 becomes 02
        // 01 00 00.
        void PutU32(std::vector<uint8_t>& out, uint32_t value)
        {
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }

        void PutBytes(std::vector<uint8_t>& out, const void* data, size_t size)
        {
            PutU32(out, static_cast<uint32_t>(size));
            const auto* bytes = static_cast<const uint8_t*>(data);
            out.insert(out.end(), bytes, bytes + size);
        }

        uint32_t U32(const uint8_t* at)
        {
            // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more
            // would not fit after << 24.
            return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                   static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
        }

        // Reads fields off a range, refusing to run past its end.
        struct Reader
        {
            const uint8_t* at;
            size_t left;

            bool U(uint32_t& value)
            {
                if (left < 4)
                    return false;
                value = U32(at);
                at += 4;
                left -= 4;
                return true;
            }

            bool Bytes(const uint8_t*& data, uint32_t& size)
            {
                // The length is compared with what is left instead of adding it to the pointer, so
                // a huge length can not wrap past the end. The data handed out points into the
                // source bytes and must be copied to outlive them.
                if (!U(size) || size > left)
                    return false;
                data = at;
                at += size;
                left -= size;
                return true;
            }
        };
    }

    bool LooksCompiled(const uint8_t* bytes, size_t size)
    {
        return bytes && size >= sizeof kMagic && std::memcmp(bytes, kMagic, sizeof kMagic) == 0;
    }

    bool ReadCompiledEffect(const uint8_t* bytes, size_t size, CompiledEffect& out)
    {
        if (!LooksCompiled(bytes, size) || size < kHeaderSize)
            return false;
        // The size test above has to come first, as these reads need the full 16 header bytes. The
        // length must match exactly, so a truncated block fails here without being hashed.
        if (U32(bytes + 4) != CompiledEffectVersion || U32(bytes + 8) != size - kHeaderSize ||
            U32(bytes + 12) != Checksum(bytes + kHeaderSize, size - kHeaderSize))
            return false;
        Reader reader{bytes + kHeaderSize, size - kHeaderSize};
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        CompiledEffect read;
        if (!reader.Bytes(data, length))
            return false;
        read.text.assign(reinterpret_cast<const char*>(data), length);
        if (!reader.Bytes(data, length))
            return false;
        read.renderer.assign(reinterpret_cast<const char*>(data), length);
        uint32_t count = 0;
        // An entry takes at least 8 bytes (format and length), so 20 bytes left allow a count of 2
        // at most.
        if (!reader.U(count) || count > reader.left / 8)
            return false;
        for (uint32_t i = 0; i < count; ++i)
        {
            ID3DXEffect::ProgramBinary binary;
            if (!reader.U(binary.format) || !reader.Bytes(data, length))
                return false;
            binary.bytes.assign(data, data + length);
            read.binaries.push_back(std::move(binary));
        }
        if (reader.left != 0)
            return false;
        // Only a complete read reaches the caller; on failure out keeps what it held.
        out = std::move(read);
        return true;
    }

    std::vector<uint8_t> WriteCompiledEffect(const CompiledEffect& effect)
    {
        std::vector<uint8_t> payload;
        PutBytes(payload, effect.text.data(), effect.text.size());
        PutBytes(payload, effect.renderer.data(), effect.renderer.size());
        PutU32(payload, static_cast<uint32_t>(effect.binaries.size()));
        for (const auto& binary : effect.binaries)
        {
            PutU32(payload, binary.format);
            PutBytes(payload, binary.bytes.data(), binary.bytes.size());
        }
        std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
        PutU32(out, CompiledEffectVersion);
        PutU32(out, static_cast<uint32_t>(payload.size()));
        PutU32(out, Checksum(payload.data(), payload.size()));
        out.insert(out.end(), payload.begin(), payload.end());
        return out;
    }

    std::string DriverIdentity()
    {
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        // glGetString gives null when no context is current; the identity is then just "|".
        return std::string(renderer ? renderer : "") + "|" + (version ? version : "");
    }
}
