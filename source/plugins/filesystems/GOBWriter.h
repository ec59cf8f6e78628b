#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace GOBFS
{
    // Builds GOB archives in memory, for the archive packer and for tests. Entries keep the order
    // in which they are added; names are stored as given (ANSI-code-page bytes, "\" between
    // folders).
    class GOBWriter
    {
    public:
        // With compress, version 2 stores the data deflated at zlib's default level; version 1
        // has no compression and always stores the data as it is.
        void AddEntry(const std::string& name, const std::vector<uint8_t>& data, bool compress = false);
        void AddEntry(const std::string& name, const std::string& text, bool compress = false);

        // version 1 ("GOB") or 2 ("2GOB"). Empty when an entry does not fit the version: a
        // version 1 name longer than 259 bytes, or an archive beyond 32-bit offsets.
        std::vector<uint8_t> Build(int version) const;

        // Writes Build(version) to a file; false when nothing or not everything was written.
        bool WriteFile(const std::string& fileName, int version) const;

    private:
        struct Entry
        {
            std::string name;
            std::vector<uint8_t> data;
            bool compress;
        };

        std::vector<uint8_t> buildVersion1() const;
        std::vector<uint8_t> buildVersion2() const;

        std::vector<Entry> entries;
    };
}
