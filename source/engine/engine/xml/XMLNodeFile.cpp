#include "engine/engine/xml/XMLNode.h"

#include "engine/engine/core/Error.h"
#include "engine/engine/io/File.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/core/StringHelpers.h"
#include "engine/engine/xml/XMLFileIdentity.h"
#include "engine/engine/xml/XMLNodeIO.h"
#include "engine/engine/xml/XMLTextScan.h"

#include <algorithm>
#include <array>
#include <deque>
#include <mutex>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Engine
{
    namespace XML
    {
        namespace
        {
            const std::wstring kIncludeElement(Syntax<wchar_t>::includeElement.View());
            const std::wstring kDeclaration = L"<?xml version=\"1.0\" encoding=\"utf-16\"?>\n";

            constexpr int kXMLNodeFileErr = LogLevel::ERR;
            constexpr int kXMLNodeFileWarn = LogLevel::WARN;
            constexpr int kXMLNodeFileInfo = LogLevel::INFO;
            constexpr int kL0 = LogThreshold::L0;
            constexpr int kL1 = LogThreshold::L1;

            // The encodings a declaration may name, tested in this order, and their code pages.
            const std::array<std::pair<std::wstring, uint32_t>, 4> kDeclaredEncodings = {{
                {L"ibm850", 850},
                {L"iso-8859-1", 28591},
                {L"utf-8", 65001},
                {L"Windows-1252", 1252},
            }};

            // The names of the files documents were read from, numbered from 1 in the order they
            // were first read, so that each element names its file in four bytes. A program reads
            // a bounded set of files, and their names stay while it runs; past a limit that no
            // content comes near, the elements of further files name none.
            class FileNames
            {
            public:
                uint32_t Number(const std::wstring& name)
                {
                    if (name.empty())
                        return 0;
                    const std::lock_guard<std::mutex> guard(lock);
                    if (const auto found = numbers.find(name); found != numbers.end())
                        return found->second;
                    if (names.size() >= kMaxFileNames)
                        return 0;
                    names.push_back(name);
                    const auto number = static_cast<uint32_t>(names.size());
                    numbers.emplace(name, number);
                    return number;
                }

                // A name, once listed, stays where it is: a deque does not move its elements.
                const std::wstring& Name(uint32_t number)
                {
                    static const std::wstring none;
                    const std::lock_guard<std::mutex> guard(lock);
                    return number == 0 || number > names.size() ? none : names[number - 1];
                }

            private:
                static constexpr size_t kMaxFileNames = 1 << 16;

                std::mutex lock;
                std::deque<std::wstring> names;
                std::unordered_map<std::wstring, uint32_t> numbers;
            };

            // Never destroyed: elements may be logged about while the program ends.
            FileNames& ListedFileNames()
            {
                static FileNames* const names = new FileNames;
                return *names;
            }

            // The files being read on this thread, outermost first: an include of one of them
            // would read it again and again. Their names go into the lines that report errors
            // and into the elements read from them.
            struct FileBeingRead
            {
                FileIdentity identity;
                std::wstring name;
                uint32_t number;
            };

            std::vector<FileBeingRead>& FilesBeingRead()
            {
                thread_local std::vector<FileBeingRead> files;
                return files;
            }

            class ReadingFile
            {
            public:
                explicit ReadingFile(const File& file)
                {
                    const std::wstring name = file.GetFileName();
                    FilesBeingRead().push_back({IdentityOf(file), name, ListedFileNames().Number(name)});
                }
                ~ReadingFile() { FilesBeingRead().pop_back(); }
                ReadingFile(const ReadingFile&) = delete;
                ReadingFile& operator=(const ReadingFile&) = delete;
            };

            bool IsBeingRead(const FileIdentity& identity)
            {
                if (identity.second.empty())
                    return false;
                const auto& files = FilesBeingRead();
                return std::any_of(files.begin(), files.end(),
                                   [&](const FileBeingRead& file) { return file.identity == identity; });
            }

            // How many reads are under way on this thread: documents read while another one is
            // read are its includes (or the declaration it is read by).
            unsigned& ReadsUnderWay()
            {
                thread_local unsigned reads = 0;
                return reads;
            }

            // Pages in which every ASCII byte stands for its character and occurs in no other
            // character: their bytes are scanned as they are (see XMLTextScan.h).
            bool ScansAsBytes(uint32_t codePage)
            {
                return codePage == 0 || codePage == 850 || codePage == 1252 || codePage == 28591 || codePage == 65001;
            }

            // The code page the declaration of text names, or 0 when it names none we know.
            uint32_t DeclaredCodePage(const std::wstring& text, bool removeUnreadable)
            {
                Node header;
                std::wstring encoding;
                if (!header.Deserialize(text, true, removeUnreadable) ||
                    !header.GetAttributeValue(encoding, L"encoding"))
                    return 0;
                for (const auto& [name, codePage] : kDeclaredEncodings)
                {
                    if (encoding == name)
                        return codePage;
                }
                return 0;
            }

            // The same for bytes in a page that scans as bytes: only the declaration is decoded,
            // which reads exactly as it does within the decoded whole.
            uint32_t DeclaredCodePage(std::string_view bytes, uint32_t codePage, bool removeUnreadable)
            {
                const size_t start = bytes.find("<?xml");
                if (start == std::string_view::npos)
                    return 0;
                const size_t close = bytes.find("?>", start);
                const size_t end = close == std::string_view::npos ? bytes.size() : close + 2;
                return DeclaredCodePage(ToWide(std::string(bytes.substr(start, end - start)), codePage),
                                        removeUnreadable);
            }

            // The text decoded as a whole, for code pages whose bytes can not be scanned as they are.
            bool DeserializeDecoded(Node& node, File& file, bool removeUnreadable)
            {
                std::wstring text;
                file.ReadText(text);
                const uint32_t declared = DeclaredCodePage(text, removeUnreadable);
                if (declared != 0 && declared != file.GetCodePage())
                {
                    file.SetCodePage(declared);
                    file.ReadText(text);
                }
                return node.Deserialize(text, false, removeUnreadable);
            }

            void LogLoad(int level, const std::wstring& path, const wchar_t* what)
            {
                if (!NodeLog::Wanted(level, kL1))
                    return;
                Log(level, kL1, NodeLog::Category()).Begin(NodeLog::Output())
                    << L"Engine::XML::Node::Load" << L" " << path << what;
            }

            void LogRefused(const std::wstring& why)
            {
                if (!NodeLog::Wanted(kXMLNodeFileErr, kL0))
                    return;
                Log(kXMLNodeFileErr, kL0, NodeLog::Category()).Begin(NodeLog::Output())
                    << L"Engine::XML::Node::load" << L" Read refused" << NodeReader::Location(0) << L": " << why;
            }

            void LogIncludeTooDeep(const File& file)
            {
                if (!NodeLog::Wanted(kXMLNodeFileErr, kL0))
                    return;
                Log(kXMLNodeFileErr, kL0, NodeLog::Category()).Begin(NodeLog::Output())
                    << L"Engine::XML::Node::load" << L" Include " << file.GetFileName()
                    << L" skipped: documents nest deeper than " << ReadLimits::maxNestedDocuments
                    << NodeReader::Location(0) << L"!";
            }

            void LogIncludeSkipped(const File& file)
            {
                if (!NodeLog::Wanted(kXMLNodeFileWarn, kL0))
                    return;
                Log(kXMLNodeFileWarn, kL0, NodeLog::Category()).Begin(NodeLog::Output())
                    << L"Engine::XML::Node::load" << L" Include " << file.GetFileName()
                    << L" skipped: it leads round in a circle!";
            }

            void LogNotSaved(const std::wstring& path, const std::wstring& why)
            {
                if (!NodeLog::Wanted(kXMLNodeFileErr, kL0))
                    return;
                Log(kXMLNodeFileErr, kL0, NodeLog::Category()).Begin(NodeLog::Output())
                    << L"Engine::XML::Node::Save" << L" " << path << L" not saved!" << why;
            }

            // Reads file's document into the node, after Load has logged its first line.
            bool LoadAndLog(Node& node, File& file, const std::wstring& path, bool removeUnreadable)
            {
                const bool loaded = node.LoadFromFile(file, removeUnreadable);
                if (loaded)
                    LogLoad(kXMLNodeFileInfo, path, L" loaded!");
                else
                    LogLoad(kXMLNodeFileErr, path, L" not loaded!");
                return loaded;
            }
        }

        FileIdentity IdentityOf(const File& file)
        {
            const FilePtr& pointer = file.GetFilePtr();
            return {pointer.GetFileSystem().get(), ToLower(pointer.GetPath())};
        }

        bool Node::Load(const FileEntry& entry, bool removeUnreadable)
        {
            LogLoad(kXMLNodeFileInfo, L"Try loading " + entry.path, L"");
            File file;
            if (!file.Open(entry))
            {
                LogLoad(kXMLNodeFileErr, entry.path, L" not found!");
                return false;
            }
            return LoadAndLog(*this, file, entry.path, removeUnreadable);
        }

        bool Node::Load(const std::wstring& path)
        {
            return Load(FileEntry(path, nullptr), true);
        }

        bool Node::Load(const File& file)
        {
            const std::wstring path = file.GetFileName();
            LogLoad(kXMLNodeFileInfo, L"Try loading " + path, L"");
            File copy(file);
            if (!copy.IsAttached())
            {
                LogLoad(kXMLNodeFileErr, path, L" not found!");
                return false;
            }
            return LoadAndLog(*this, copy, path, true);
        }

        bool Node::LoadFromFile(File& file, bool removeUnreadable)
        {
            if (!file.IsAttached())
                return false;
            LogIndentScope indent;
            const NodeReader::ReadScope scope;
            ReadingFile reading(file);

            FilePtr& contents = file.GetFilePtr();
            if (!contents.ReadIn(true) || !contents.GetBuffer())
                return Deserialize(std::wstring(), false, removeUnreadable);
            const FileBuffer& buffer = *contents.GetBuffer();
            ReadBudget& budget = NodeReader::Budget();
            budget.bytes += buffer.GetSize();
            if (budget.bytes > ReadLimits::maxBytes)
            {
                NodeReader::Exceed(L"more than " + std::to_wstring(ReadLimits::maxBytes) +
                                   L" bytes of documents in one read!");
                return false;
            }
            const std::string_view bytes(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetSize());

            // A byte-order mark decides alone; without one the declaration may name the encoding.
            if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
                return NodeReader::DeserializeUtf16(*this, bytes.substr(2), bytes[0] == '\xFF', removeUnreadable);
            if (bytes.starts_with("\xEF\xBB\xBF"))
                return NodeReader::DeserializeBytes(*this, bytes.substr(3), 65001, removeUnreadable);
            if (!ScansAsBytes(file.GetCodePage()))
                return DeserializeDecoded(*this, file, removeUnreadable);

            const uint32_t declared = DeclaredCodePage(bytes, file.GetCodePage(), removeUnreadable);
            if (declared != 0)
                file.SetCodePage(declared);
            return NodeReader::DeserializeBytes(*this, bytes, file.GetCodePage(), removeUnreadable);
        }

        void NodeReader::ReadIncludes(Node& node, bool removeUnreadable)
        {
            // The include elements leave the children in one pass, so that a document of many
            // includes is not moved up once for each of them. The root of an included document
            // may itself be an include, which is read in turn after those written here; one that
            // leads back to a file read here already would go round for ever.
            std::vector<Node>& children = node.children;
            std::vector<Node> includes;
            size_t kept = 0;
            for (Node& child : children)
            {
                if (child.GetName() == kIncludeElement)
                    includes.push_back(std::move(child));
                else
                {
                    if (&children[kept] != &child)
                        children[kept] = std::move(child);
                    ++kept;
                }
            }
            children.erase(children.begin() + static_cast<std::ptrdiff_t>(kept), children.end());

            const size_t written = includes.size();
            std::set<FileIdentity> readHere;
            ReadBudget& budget = Budget();
            // includes grows while it is walked: index it, never hold on to an element.
            for (size_t taken = 0; taken < includes.size() && !budget.Stopped(); ++taken)
            {
                if (++budget.includes > ReadLimits::maxIncludes)
                {
                    Exceed(L"more than " + std::to_wstring(ReadLimits::maxIncludes) + L" includes in one read!");
                    return;
                }
                File file;
                file.Load(includes[taken]);
                const bool forwarded = taken >= written;
                if (!file.IsAttached())
                    continue;

                const FileIdentity identity = IdentityOf(file);
                if (IsBeingRead(identity) || (forwarded && readHere.count(identity) > 0))
                {
                    LogIncludeSkipped(file);
                    continue;
                }
                if (FilesBeingRead().size() >= ReadLimits::maxNestedDocuments)
                {
                    LogIncludeTooDeep(file);
                    continue;
                }
                readHere.insert(identity);
                Node included;
                if (!included.LoadFromFile(file, removeUnreadable))
                    continue;
                if (included.GetName() == kIncludeElement)
                    includes.push_back(std::move(included));
                else
                    node.AddChild(std::move(included));
            }
        }

        ReadBudget& NodeReader::Budget()
        {
            thread_local ReadBudget budget;
            return budget;
        }

        NodeReader::ReadScope::ReadScope()
        {
            if (ReadsUnderWay()++ == 0)
                Budget() = ReadBudget();
        }

        NodeReader::ReadScope::~ReadScope()
        {
            --ReadsUnderWay();
        }

        std::wstring NodeReader::FileBeingRead()
        {
            const auto& files = FilesBeingRead();
            return files.empty() ? std::wstring() : files.back().name;
        }

        uint32_t NodeReader::FileNumberBeingRead()
        {
            const auto& files = FilesBeingRead();
            return files.empty() ? 0 : files.back().number;
        }

        const std::wstring& NodeReader::FileName(uint32_t number)
        {
            return ListedFileNames().Name(number);
        }

        const std::wstring& Node::GetFileName() const
        {
            return NodeReader::FileName(sourceFile);
        }

        std::wstring Location(const Node& node)
        {
            return NodeReader::Location(node.GetFileName(), node.GetLine());
        }

        std::wstring NodeReader::Location(size_t line)
        {
            return Location(FileBeingRead(), line);
        }

        std::wstring NodeReader::Location(const std::wstring& file, size_t line)
        {
            if (file.empty() && line == 0)
                return std::wstring();
            std::wstring location = L" (" + file;
            if (line != 0)
                location += (file.empty() ? L"line " : L", line ") + std::to_wstring(line);
            return location + L")";
        }

        void NodeReader::Exceed(const std::wstring& why)
        {
            ReadBudget& budget = Budget();
            if (!budget.exceeded)
                LogRefused(why);
            budget.exceeded = true;
        }

        bool Node::Save(const std::wstring& path, int compression, bool removeUnreadable,
                        std::shared_ptr<IFileSystem> fileSystem) const
        {
            std::wstring text = kDeclaration;
            Serialize(text, 0, removeUnreadable);
            File file;
            file.Clear();
            file.SetText(text);
            // The file layer refuses a file it can not create with an exception; a save that
            // fails must not take the program down with it (settings and profiles are saved
            // while the program ends).
            try
            {
                if (file.WriteTo(path, compression, std::move(fileSystem)))
                    return true;
                LogNotSaved(path, L"");
            }
            catch (const error& failure)
            {
                LogNotSaved(path, L" " + failure.message);
            }
            return false;
        }
    }
}
