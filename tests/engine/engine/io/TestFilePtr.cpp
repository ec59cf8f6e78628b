/*
 * Checks FilePtr, the contents and position of one file, along with the FileBuffer it shares and
 * the LockedFilePtr it reads through. Most tests put bytes straight into a FilePtr with fileWith,
 * call Compress, Decompress or ReadIn, and compare the buffer through bytesOf. The window test
 * instead reads part of a temporary file through a shared handle. Across the failure cases the
 * thing to watch is which buffer remains afterwards: broken streams keep their stored bytes,
 * oversized ones lose them when read for use.
 */
#include "engine/engine/io/FilePtr.h"
#include "support/DeflatedZeros.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

using Engine::FileBuffer;
using Engine::FileCompression;
using Engine::FilePtr;

namespace
{
    using FilePtrBytes = std::vector<uint8_t>;

    std::shared_ptr<FileBuffer> filePtrBufferOf(const FilePtrBytes& bytes)
    {
        return std::make_shared<FileBuffer>(bytes.data(), static_cast<unsigned>(bytes.size()));
    }

    FilePtrBytes bytesOf(const FileBuffer& buffer)
    {
        return FilePtrBytes(buffer.GetData(), buffer.GetData() + buffer.GetSize());
    }

    // The result has contents but neither a path nor a handle, so what the tests do with it
    // happens in memory.
    FilePtr fileWith(const FilePtrBytes& bytes)
    {
        FilePtr file;
        file.SetBuffer(filePtrBufferOf(bytes));
        return file;
    }

    // Text that compresses well but is not one repeated byte, larger than the inflate window.
    FilePtrBytes sampleText(size_t size)
    {
        FilePtrBytes text;
        // A fixed seed gives the same text for the same size on each call, so a test can build the
        // expected bytes a second time.
        uint32_t state = 12345;
        while (text.size() < size)
        {
            state = state * 1103515245u + 12345u;
            // The index uses the upper bits of the state because the low bits of such a generator
            // repeat after short periods. The size check in the inner loop cuts the last word, so
            // the result has exactly the requested length.
            const char* words[] = {"tile ", "dragon ", "pharaoh ", "<LEVEL NAME=\"", "\"/>\n", "mahjong "};
            for (const char* c = words[(state >> 16) % 6]; *c && text.size() < size; ++c)
                text.push_back(static_cast<uint8_t>(*c));
        }
        return text;
    }

    std::FILE* tempFileWith(const std::string& bytes)
    {
        std::FILE* file = std::tmpfile();
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        // C requires a flush or a seek between writing and reading the same stream. The position
        // is left at the end, so a reader has to seek to its own start.
        std::fflush(file);
        return file;
    }
}

TEST(FilePtr, CompressionIsRecognisedByTheZlibHeaderOnly)
{
    struct Case
    {
        FilePtrBytes bytes;
        FileCompression::Enumeration expected;
    };
    // The first two bytes, high byte first, must form a multiple of 31: 0x789C is 30876, or 31 *
    // 996, while 0x789D leaves 1. Read as signed, 0x901C is -28644, or 31 * -924, and passes;
    // unsigned it would be 36892, which leaves 2.
    const Case cases[] = {
        {{}, FileCompression::UNCOMPRESSED},
        {{0x78, 0x9C}, FileCompression::UNCOMPRESSED}, // too short to be a stream
        {{0x78, 0x9C, 0x00}, FileCompression::COMPRESSED},
        {{0x78, 0x01, 0x00}, FileCompression::COMPRESSED},
        {{0x78, 0xDA, 0x00}, FileCompression::COMPRESSED},
        {{0x90, 0x1C, 0x00}, FileCompression::COMPRESSED}, // the header sum read as signed 16 bits
        {{0xFF, 0xFE, 0x3C, 0x00}, FileCompression::UNCOMPRESSED},
        {{0xEF, 0xBB, 0xBF, 0x3C}, FileCompression::UNCOMPRESSED},
        {{0x89, 0x50, 0x4E, 0x47}, FileCompression::UNCOMPRESSED},
        {{0x78, 0x9D, 0x00}, FileCompression::UNCOMPRESSED},
        {{'<', '?', 'x'}, FileCompression::UNCOMPRESSED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileWith(c.bytes).GetCompression(), c.expected) << ::testing::PrintToString(c.bytes);
    // Having no buffer at all is UNKNOWN, unlike the empty buffer in the first case, which counts
    // as UNCOMPRESSED.
    EXPECT_EQ(FilePtr().GetCompression(), FileCompression::UNKNOWN);
}

TEST(FilePtr, CompressedContentsInflateBackAcrossManyWindows)
{
    // 300000 bytes is more than nine times the 32 KiB window of deflate, so inflating has to carry
    // its history across window boundaries.
    const FilePtrBytes original = sampleText(300000);
    FilePtr file = fileWith(original);
    ASSERT_TRUE(file.Compress());
    EXPECT_TRUE(file.IsModified());
    EXPECT_EQ(file.GetCompression(), FileCompression::COMPRESSED);
    EXPECT_LT(file.GetBuffer()->GetSize(), original.size() / 2);
    // After compressing, start and end span the new buffer, no longer the original contents. A
    // second Compress is refused, so contents are not deflated twice.
    EXPECT_EQ(file.GetStart(), 0);
    EXPECT_EQ(file.GetEnd(), file.GetBuffer()->GetSize());
    EXPECT_FALSE(file.Compress());

    ASSERT_TRUE(file.Decompress());
    EXPECT_EQ(bytesOf(*file.GetBuffer()), original);
    EXPECT_EQ(file.GetEnd(), static_cast<int64_t>(original.size()));
    EXPECT_FALSE(file.Decompress());
}

TEST(FilePtr, StreamsFromOtherCompressorsInflate)
{
    const FilePtrBytes original = sampleText(5000);
    FilePtrBytes stream(compressBound(original.size()));
    uLongf length = stream.size();
    // The stream comes from zlib itself at level 9, so inflating must not depend on how Compress
    // lays out its own output.
    ASSERT_EQ(compress2(stream.data(), &length, original.data(), original.size(), 9), Z_OK);
    stream.resize(length);
    FilePtr file = fileWith(stream);
    ASSERT_TRUE(file.Decompress());
    EXPECT_EQ(bytesOf(*file.GetBuffer()), original);
}

TEST(FilePtr, BrokenStreamsFailAndKeepTheStoredBytes)
{
    FilePtr whole = fileWith(sampleText(200000));
    ASSERT_TRUE(whole.Compress());
    const FilePtrBytes stream = bytesOf(*whole.GetBuffer());

    // Half the stream keeps a good header but ends in the middle of the data.
    const FilePtrBytes truncated(stream.begin(), stream.begin() + static_cast<long>(stream.size() / 2));
    FilePtrBytes corrupt = stream;
    // Starting at 10 leaves the two header bytes alone. With those damaged the contents would
    // count as uncompressed, and Decompress would refuse them without trying to inflate.
    for (size_t i = 10; i < corrupt.size(); i += 7)
        corrupt[i] ^= 0x5A;
    const FilePtrBytes headerOnly = {0x78, 0x9C, 0x00};

    for (const FilePtrBytes& broken : {truncated, corrupt, headerOnly})
    {
        FilePtr file = fileWith(broken);
        const auto before = file.GetBuffer();
        const bool modified = file.IsModified();
        EXPECT_FALSE(file.Decompress());
        // The pointer shows that the buffer was not replaced, and the byte comparison that it was
        // not overwritten in place either.
        EXPECT_EQ(file.GetBuffer(), before);
        EXPECT_EQ(bytesOf(*file.GetBuffer()), broken);
        EXPECT_EQ(file.IsModified(), modified);
        // Reading with inflation still succeeds and keeps the bytes as stored.
        EXPECT_TRUE(file.ReadIn(true));
        EXPECT_EQ(bytesOf(*file.GetBuffer()), broken);
    }
}

TEST(FilePtr, ADecompressionBombIsRefusedAtTheLimit)
{
    // 80 MiB of zeros in some 80 KB.
    const std::string deflated = TestSupport::DeflatedZeros(80);
    const FilePtrBytes stream(deflated.begin(), deflated.end());
    // The stored size is small, so a limit on the input would not catch this stream; the limit has
    // to apply to the inflated output.
    ASSERT_LT(stream.size(), 200000u);

    FilePtr file = fileWith(stream);
    EXPECT_FALSE(file.Decompress());
    // This flag tells an oversized stream from a broken one. ReadIn(true) accepts a broken stream
    // as stored but refuses an oversized one.
    EXPECT_TRUE(file.InflatedTooLarge());
    EXPECT_EQ(bytesOf(*file.GetBuffer()), stream);
    // Read for use, the contents are refused as a whole: the stored bytes are not the file.
    EXPECT_FALSE(file.ReadIn(true));
    EXPECT_FALSE(file.GetBuffer());

    // A stream that stays within the limit still inflates.
    FilePtr fine = fileWith(sampleText(100000));
    ASSERT_TRUE(fine.Compress());
    EXPECT_TRUE(fine.ReadIn(true));
    EXPECT_FALSE(fine.InflatedTooLarge());
    EXPECT_EQ(bytesOf(*fine.GetBuffer()), sampleText(100000));
}

TEST(FilePtr, ReadsExactlyItsWindowOfTheHandle)
{
    auto handle = std::make_shared<Engine::LockedFilePtr>(tempFileWith("headerPAYLOADtrailer"));
    FilePtr file;
    // The window runs from 6 up to but not including 13: "header" takes 6 bytes and PAYLOAD the
    // next 7.
    file.Set(L"entry.dat", L"", 6, 13, true, L"entry.dat", nullptr, handle);
    ASSERT_TRUE(file.ReadIn(false));
    EXPECT_EQ(bytesOf(*file.GetBuffer()), FilePtrBytes({'P', 'A', 'Y', 'L', 'O', 'A', 'D'}));
    EXPECT_FALSE(file.IsModified());

    // A window reaching past the end of the file gives no contents, not unread bytes.
    FilePtr tooLong;
    // The file has 20 bytes, so from 13 on there are 7 left where the window asks for 27.
    tooLong.Set(L"entry.dat", L"", 13, 40, true, L"entry.dat", nullptr, handle);
    EXPECT_FALSE(tooLong.ReadIn(false));
    EXPECT_EQ(tooLong.GetBuffer(), nullptr);

    FilePtr empty;
    // Equal start and end describe an empty file. Reading it succeeds and gives a buffer of size 0
    // with null data, which differs from having no buffer.
    empty.Set(L"empty.dat", L"", 4, 4, true, L"empty.dat", nullptr, handle);
    ASSERT_TRUE(empty.ReadIn(true));
    EXPECT_EQ(empty.GetBuffer()->GetSize(), 0u);
    EXPECT_EQ(empty.GetBuffer()->GetData(), nullptr);
    EXPECT_EQ(empty.GetCompression(), FileCompression::UNCOMPRESSED);
}

TEST(FilePtr, ResetForgetsEverythingAndCopiesShareContents)
{
    FilePtr file = fileWith({1, 2, 3});
    // Copying a FilePtr shares the buffer object. Reset drops just its own reference, so the copy
    // still has the contents.
    FilePtr copy(file);
    EXPECT_EQ(copy.GetBuffer(), file.GetBuffer());
    file.Reset();
    EXPECT_FALSE(file.IsAttached());
    EXPECT_FALSE(file.IsModified());
    EXPECT_EQ(bytesOf(*copy.GetBuffer()), FilePtrBytes({1, 2, 3}));
}

TEST(FileBuffer, CopiesAreDeep)
{
    const FilePtrBytes bytes = {9, 8, 7};
    FileBuffer original(bytes.data(), 3);
    FileBuffer copy(original);
    // The target starts with a different size, so the assignment has to replace its storage as
    // well as the bytes.
    FileBuffer assigned(1u);
    assigned = original;
    // Changing the original after both copies were made would show through in a copy that still
    // shared its memory.
    original.GetData()[0] = 0;
    EXPECT_EQ(bytesOf(copy), bytes);
    EXPECT_EQ(bytesOf(assigned), bytes);
    EXPECT_EQ(FileBuffer(0u).GetData(), nullptr);
}

TEST(LockedFilePtr, OnlyItsOwnHandleUnlocksIt)
{
    Engine::LockedFilePtr locked(tempFileWith("x"));
    std::FILE* handle = locked.Lock();
    ASSERT_NE(handle, nullptr);

    std::FILE* stranger = std::tmpfile();
    // Unlock takes the handle by reference and clears it on success. The copy is there to show
    // that a refused handle stays as it was.
    std::FILE* strangerCopy = stranger;
    EXPECT_FALSE(locked.Unlock(stranger));
    EXPECT_EQ(stranger, strangerCopy);
    std::fclose(stranger);

    // Still held: another thread has to wait until the owner lets go.
    auto other = std::async(std::launch::async, [&locked] {
        std::FILE* again = locked.Lock();
        return locked.Unlock(again);
    });
    // The timeout means the second Lock has not got through while this thread holds the handle.
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    // The handle must be released before other.get(), or this thread and the waiting one would
    // block each other for good.
    EXPECT_TRUE(locked.Unlock(handle));
    EXPECT_EQ(handle, nullptr);
    EXPECT_TRUE(other.get());
}
