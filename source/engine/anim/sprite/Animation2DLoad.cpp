/*
 * Builds an animation's frames and play order from its XML definition. Load runs in a fixed
 * sequence: textures come first because frames look them up by name, then FRAME elements and
 * FRAMES sheets append to frames and order, then an ORDER element picks from the collected order,
 * and the start position is limited by the final length. The text helpers parse number lists and
 * order entries, and BuildAnimationOrder serves both the whole animation and a single sheet.
 * Limits on frames and steps cut long definitions with a warning.
 */
#include "engine/anim/sprite/Animation2D.h"

#include "engine/anim/sprite/AnimationRandom.h"
#include "engine/engine/core/StringHelpers.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/enums/AnimationEnums.h"
#include "engine/engine/io/File.h"
#include "engine/engine/math/Randomizer.h"
#include "engine/render/texture/Texture2D.h"
#include "engine/render/texture/TextureLoadParams.h"
#include "engine/render/texture/TextureManager.h"

#include <algorithm>
#include <cmath>

namespace Engine
{
    namespace
    {
        float numberOf(const std::wstring& text)
        {
            return XML::Property(text).GetValue<float>();
        }

        // The blank-separated floats of an attribute; empty when it is missing.
        std::vector<float> floatsOf(const XML::Node& node, const wchar_t* key)
        {
            std::vector<float> values;
            std::wstring text;
            if (!node.GetAttributeValue(text, key))
                return values;
            for (const std::wstring& item : Split(text, L' '))
                values.push_back(numberOf(item));
            return values;
        }

        bool contains(const std::wstring& text, const wchar_t* part)
        {
            return text.find(part) != std::wstring::npos;
        }

        // The tokens of an entry: split at blanks, and a range written without blanks ("1-3")
        // reads as its blank-separated form ("1 - 3").
        std::vector<std::wstring> tokensOf(const std::wstring& text)
        {
            std::vector<std::wstring> tokens;
            for (const std::wstring& word : Split(text, L' '))
            {
                // A word holding an x is kept whole, since appendEntry looks for that token as the
                // end of the repeat count.
                if (contains(word, L"x") || !contains(word, L"-"))
                    tokens.push_back(word);
                else
                    for (const std::wstring& piece : Split(word, L'-', NoPieceLimit, true))
                        tokens.push_back(piece);
            }
            return tokens;
        }

        // A frame index or count as written: fractions are dropped, no number or one below 0 is
        // 0, and one beyond the 32-bit range is its largest value.
        uint32_t countOf(const std::wstring& text)
        {
            const float value = numberOf(text);
            // Written as a negated comparison so that NaN also ends up as 0.
            if (!(value > 0.0f))
                return 0;
            // Converting a float of 2^32 or more to uint32_t is undefined, so such values are
            // caught before the cast.
            if (value >= 4294967296.0f)
                return 4294967295u;
            return static_cast<uint32_t>(value);
        }

        // Where a refused value stands, for the end of its line: the animation and its element.
        std::wstring where(const XML::Node& node, const std::wstring& animation)
        {
            return L" (" + node.GetName() + L" of animation " + animation + L")";
        }

        uint32_t drawCount(uint32_t a, uint32_t b)
        {
            // Equal bounds would make hi - lo zero and divide by zero below.
            if (a == b)
                return a;
            const uint32_t lo = std::min(a, b);
            const uint32_t hi = std::max(a, b);
            // Scales a raw random number down to the span. For 2 and 5 the divisor is 4294967295 /
            // 3 = 1431655765, so a raw 1500000000 gives 2 + 1 = 3.
            return lo + AnimationRandom().Next() / (4294967295u / (hi - lo));
        }

        // Appends what one ORDER entry picks from source, out growing to at most limit values;
        // false when it had to stop there.
        bool appendEntry(const std::wstring& text, const std::vector<uint32_t>& source, std::vector<uint32_t>& out,
                         size_t limit)
        {
            // An entry has an optional repeat part that ends at x, then a range. "3 x 0 - 2"
            // appends the entries 0, 1 and 2 of source three times, nine values in all, and "rand
            // 2 4 x 5 - 6" draws the number of rounds between the two bounds.
            const std::vector<std::wstring> tokens = tokensOf(text);
            size_t next = 0;
            uint32_t count = 1;
            if (contains(text, L"x"))
            {
                bool random = false;
                int bounds = 0;
                uint32_t a = 0;
                uint32_t b = 0;
                for (; next < tokens.size(); ++next)
                {
                    const std::wstring& token = tokens[next];
                    if (contains(token, L"x"))
                    {
                        // Steps past the x so that the range loop below starts at the first token
                        // after it.
                        ++next;
                        break;
                    }
                    if (contains(token, L"rand"))
                        random = true;
                    else if (!random)
                        count = countOf(token);
                    else if (bounds == 0)
                    {
                        // Setting both bounds lets a single number after rand act as a fixed
                        // count. With no number at all both stay 0 and the entry appends nothing.
                        a = b = countOf(token);
                        ++bounds;
                    }
                    else if (bounds == 1)
                    {
                        b = countOf(token);
                        ++bounds;
                    }
                }
                if (random)
                    count = drawCount(a, b);
            }

            uint32_t first = 0;
            uint32_t last = 1;
            if (!contains(text, L"x") && !contains(text, L"-"))
            {
                first = countOf(text);
                // The largest index has no successor: adding 1 would wrap to 0 and turn the range
                // into a backward one.
                last = first == 4294967295u ? first : first + 1;
            }
            else
            {
                // The first number sets both ends, so "3 x 2" repeats entry 2 alone. A number
                // after the first dash replaces only the end, and numbers after a second dash are
                // ignored.
                int separators = 0;
                for (; next < tokens.size(); ++next)
                {
                    const std::wstring& token = tokens[next];
                    if (contains(token, L"-"))
                        ++separators;
                    else if (separators == 0)
                        first = last = countOf(token);
                    else if (separators == 1)
                        last = countOf(token);
                }
            }

            // One round: the indexes from first to last, either way, that lie inside source.
            std::vector<uint32_t> round;
            // With an empty source, size() - 1 would wrap round to a huge index.
            if (!source.empty())
            {
                const uint64_t end = source.size() - 1;
                // Ranges are cut to what source holds: with 4 entries, "2 - 9" gives 2 3 and "9 -
                // 2" gives 3 2. The backward loop starts one above its first index and tests
                // before it decrements, so it can reach index 0 with an unsigned counter.
                if (first <= last && first <= end)
                    for (uint64_t at = first; at <= std::min<uint64_t>(last, end); ++at)
                        round.push_back(source[static_cast<size_t>(at)]);
                else if (first > last && last <= end)
                    for (uint64_t at = std::min<uint64_t>(first, end) + 1; at-- > last;)
                        round.push_back(source[static_cast<size_t>(at)]);
            }
            // Leaving here avoids up to 4294967295 rounds that would add nothing. A range wholly
            // outside source does not count as a cut.
            if (round.empty())
                return true;
            for (uint32_t repeat = 0; repeat < count; ++repeat)
            {
                // out never grows past limit in this function, so the subtraction can not wrap. It
                // also ends a huge repeat count once the limit is reached.
                const size_t room = limit - out.size();
                // Only values that do not fit count as a cut: filling out exactly to the limit
                // still returns true, and the next value refused reports it.
                if (round.size() > room)
                {
                    out.insert(out.end(), round.begin(), round.begin() + static_cast<std::ptrdiff_t>(room));
                    return false;
                }
                out.insert(out.end(), round.begin(), round.end());
            }
            return true;
        }
    }

    std::vector<uint32_t> BuildAnimationOrder(const XML::Node& orderNode, const std::vector<uint32_t>& source,
                                              bool* cut)
    {
        // A separate list, because Load and cutSheet pass as source the very vector they assign
        // the result to. The result holds values of source, not positions in it: with source {5,
        // 6, 7}, "1 - 2" gives 6 7.
        std::vector<uint32_t> result;
        bool whole = true;
        for (const XML::Property& entry : orderNode.GetProperties())
            if (!(whole = appendEntry(entry.GetValue(), source, result, Animation2D::kMaxOrderLength)))
                break;
        if (cut)
            *cut = !whole;
        return result;
    }

    void Animation2D::Load(const XML::Node& node)
    {
        definition = node;
        // Load may run again on an animation that already has frames, as Clone does with
        // reloadOnClone, and the new ones must not pile up behind the old.
        frames.clear();
        order.clear();
        NamedObject::Load(node);
        Log().Write(LogLevel::DBG, LogThreshold::L3, L"Engine::Animation2D::Load", L" ", GetName());

        // One number sets the speed, two give the bounds of a random one, and a missing attribute
        // keeps the current speed.
        const std::vector<float> speeds = floatsOf(node, L"ANIMSPEED");
        if (speeds.size() == 1)
            speed = speeds[0];
        else if (speeds.size() >= 2)
            speed = AnimationRandom().GetFloat(speeds[0], speeds[1]);
        node.GetAttributeValue(reloadOnClone, L"RELOAD_ON_CLONE");
        std::wstring playTypeText;
        if (node.GetAttributeValue(playTypeText, L"PLAY_TYPE"))
            playType = static_cast<uint32_t>(AnimatedMesh2D::PlayType::FlagsFromString(playTypeText));

        // Has to come before the frames, because it may create the textureManager that is handed
        // to them for their lookups.
        loadTextures(node);

        for (const XML::Node* frameNode : node.GetChildren(L"FRAME", false))
        {
            if (frames.size() >= kMaxFrames)
            {
                Log().Write(LogLevel::WARN, LogThreshold::L0, L"Engine::Animation2D::Load", L" Animation: ", GetName(),
                            L" has more than ", kMaxFrames, L" frames: the rest is left out!",
                            where(*frameNode, GetName()));
                break;
            }
            // Taken before the frame is added, so the size is the index the new frame will get.
            // Without an ORDER element the frames play in this sequence.
            order.push_back(static_cast<uint32_t>(frames.size()));
            frames.emplace_back(*frameNode, owner, textureManager);
        }
        // Sheets are read after all FRAME elements, so their frames and steps follow those,
        // wherever the elements stand in the definition.
        for (const XML::Node* sheet : node.GetChildren(L"FRAMES", false))
            cutSheet(*sheet);
        if (const XML::Node* orderNode = node.FindChild(L"ORDER"))
        {
            bool cut = false;
            // Indexes in this ORDER count steps of the order collected so far, not frames. If a
            // reversed sheet order left 4 3 2, then "0 - 1" picks 4 3.
            order = BuildAnimationOrder(*orderNode, order, &cut);
            if (cut)
                warnOrderCut(*orderNode);
        }

        // Must be read before the Pause call below, which connects to the update signal only when
        // this flag is set.
        node.GetAttributeValue(autoUpdateOnPlay, L"AUTO_UPDATE_ON_PLAY");
        const std::vector<float> start = floatsOf(node, L"START_FRAME");
        // Counts the final order, so the start position is limited after ORDER has shortened or
        // extended it.
        const float n = static_cast<float>(order.size());
        if (start.size() == 1)
            position = std::min(start[0], n);
        else if (start.size() >= 2)
            position = AnimationRandom().GetFloat(std::min(start[0], n), std::min(start[1], n));
        bool play = false;
        // Without a PLAY attribute the playing state stays as it was, which lets a reloaded clone
        // go on as its source did.
        if (node.GetAttributeValue(play, L"PLAY"))
            Pause(!play);
    }

    void Animation2D::loadTextures(const XML::Node& node)
    {
        // ownTextureManager is asked only once there is something to load, so a definition without
        // textures creates no manager. These inline textures use GetBaseLoadParams(), while the
        // ones from files below get default-constructed parameters.
        if (const XML::Node* textures = node.FindChild(L"TEXTURES"))
            if (const std::shared_ptr<TextureManager> manager = ownTextureManager())
                manager->Load(*textures, nullptr, TextureManager::GetBaseLoadParams());
        for (const XML::Node* fileNode : node.GetChildren(L"TEXTURE_FILE", false))
        {
            const File file(*fileNode);
            XML::Node definitions;
            // A file that can not be loaded is passed over, and the remaining ones are still read.
            if (!definitions.Load(file))
                continue;
            if (const std::shared_ptr<TextureManager> manager = ownTextureManager())
                manager->Load(definitions, nullptr, TextureLoadParams());
        }
        std::wstring path;
        if (node.GetAttributeValue(path, L"TEXTURE_FILE"))
        {
            XML::Node definitions;
            definitions.Load(path);
            if (const std::shared_ptr<TextureManager> manager = ownTextureManager())
                manager->Load(definitions, nullptr, TextureLoadParams());
        }
    }

    void Animation2D::cutSheet(const XML::Node& sheet)
    {
        std::wstring name;
        const bool named = sheet.GetAttributeValue(name, L"TEXTUR");
        std::shared_ptr<Texture2D> texture;
        if (named)
            texture = FindTexture(name, owner, textureManager).lock();
        // The texture named like the animation stands in only when TEXTUR is missing or empty. A
        // name that was given but not found goes on to the error below.
        if (!texture && (!named || name.empty()))
            texture = FindTexture(GetName(), owner, textureManager).lock();
        if (!texture)
        {
            Log().Write(LogLevel::ERR, LogThreshold::L0, L"Engine::Animation2D::Load", L" Animation: ", GetName(),
                        L" no Texture assigned!", XML::Location(sheet));
            return;
        }

        const RECTANGLE<int>& image = texture->GetImageRect();
        float left = static_cast<float>(image.left);
        float right = static_cast<float>(image.right);
        float top = static_cast<float>(image.top);
        float bottom = static_cast<float>(image.bottom);
        float sx = texture->GetScaleX();
        float sy = texture->GetScaleY();
        const cml::vector2f none(0.0f, 0.0f);

        const XML::Node* params = sheet.FindChild(L"FRAME_PARAMS");
        // A sheet without parameters becomes one frame that covers the whole image.
        if (!params)
        {
            order.push_back(static_cast<uint32_t>(frames.size()));
            frames.emplace_back(RECTANGLE<float>(left, top, right, bottom), none, none, texture);
            return;
        }

        int32_t count = 1;
        int32_t columns = 1;
        bool reverse = false;
        params->GetAttributeValue(count, L"ANZ_FRAMES");
        params->GetAttributeValue(columns, L"SPALTEN");
        params->GetAttributeValue(reverse, L"REVERSE");
        // Has to precede the casts to size_t below, where a negative count would turn into a huge
        // one.
        if (count <= 0)
            return;
        const size_t room = frames.size() < kMaxFrames ? kMaxFrames - frames.size() : 0;
        if (static_cast<size_t>(count) > room)
        {
            Log().Write(LogLevel::WARN, LogThreshold::L0, L"Engine::Animation2D::Load", L" Animation: ", GetName(),
                        L" ANZ_FRAMES ", count, L" cut to ", room, L": an animation has at most ", kMaxFrames,
                        L" frames!", where(*params, GetName()));
            // The cells keep their places on the sheet; only the ones past the limit are left out.
            if (room == 0)
                return;
        }
        // Limits only the number of cells cut. count itself stays as written, since the row height
        // and the reversed numbering depend on it.
        const int32_t cells = static_cast<int32_t>(std::min(static_cast<size_t>(count), room));
        // columns divides the cell number below, so 0 must not get that far.
        if (columns < 1)
        {
            Log().Write(LogLevel::WARN, LogThreshold::L0, L"Engine::Animation2D::Load", L" Animation: ", GetName(),
                        L" SPALTEN ", columns, L" read as 1", XML::Location(*params));
            columns = 1;
        }

        // RECT_START gives the edges of the first cell as left, top, right, bottom. With fewer
        // than four numbers the remaining edges stay those of the image.
        const std::vector<float> start = floatsOf(*params, L"RECT_START");
        if (!start.empty())
        {
            float* edges[4] = {&left, &top, &right, &bottom};
            for (size_t i = 0; i < start.size() && i < 4; ++i)
                *edges[i] = start[i];
        }
        else
        {
            // A last row that is only partly filled counts in full: 10 cells in 4 columns give 2 +
            // 1 = 3 rows. The image is then divided evenly, so a width of 256 gives cells 64 wide.
            const int32_t rows =
                count % columns == 0
                    ? count / columns
                    : static_cast<int32_t>(static_cast<float>(count) / static_cast<float>(columns)) + 1;
            right = left + (right - left) / static_cast<float>(columns);
            bottom = top + (bottom - top) / static_cast<float>(rows);
            // The image rectangle is in texels already.
            sx = 1.0f;
            sy = 1.0f;
        }

        const std::vector<float> edges = floatsOf(*params, L"CUT_RAND");
        float c[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        if (!edges.empty())
        {
            // The values are left, top, right and bottom, and missing ones copy the opposite edge:
            // "2 5" means 2 at left and right, 5 at top and bottom. A single number serves all
            // four.
            c[0] = edges[0];
            c[1] = edges.size() > 1 ? edges[1] : c[0];
            c[2] = edges.size() > 2 ? edges[2] : c[0];
            c[3] = edges.size() > 3 ? edges[3] : c[1];
        }
        // Turns the numbers from the definition into texels of the loaded texture. This has to
        // happen before width and height are taken, so that the cell size is in texels as well.
        if (sx != 1.0f)
        {
            left *= sx;
            right *= sx;
            c[0] *= sx;
            c[2] *= sx;
        }
        if (sy != 1.0f)
        {
            top *= sy;
            bottom *= sy;
            c[1] *= sy;
            c[3] *= sy;
        }
        const float width = right - left;
        const float height = bottom - top;

        // Collects this sheet's frames only, so indexes in the sheet's own ORDER start at 0
        // whatever frames came before.
        std::vector<uint32_t> cut;
        for (int32_t j = 0; j < cells; ++j)
        {
            // Reversed sheets count back from the last cell: with 8 cells, the first frame is cell
            // 7.
            const int32_t cell = reverse ? count - 1 - j : j;
            // Cells are numbered row by row: in 4 columns, cell 6 lies in row 1, column 2.
            const int32_t row = cell / columns;
            const int32_t column = cell % columns;
            // Rounds the borders instead of the cell size, so neighbouring cells share a border
            // and fractions do not add up. A width of 33.3 from 0 puts the borders at 0, 33, 67
            // and 100.
            const auto edge = [](int32_t index, float size, float origin) {
                return static_cast<float>(std::round(static_cast<double>(static_cast<float>(index) * size + origin)));
            };
            const float x0 = edge(column, width, left);
            const float x1 = edge(column + 1, width, left);
            const float y0 = edge(row, height, top);
            const float y1 = edge(row + 1, height, top);
            // The bottom edge adds its value where the right edge subtracts: sheets are cut so.
            cut.push_back(static_cast<uint32_t>(frames.size()));
            frames.emplace_back(RECTANGLE<float>(x0 + c[0], y0 + c[1], x1 - c[2], y1 + c[3]), none, none, texture);
        }

        if (const XML::Node* sheetOrder = sheet.FindChild(L"ORDER"))
        {
            bool cutShort = false;
            // Frames that the sheet's ORDER leaves out stay in frames and keep their index; they
            // just have no step here.
            cut = BuildAnimationOrder(*sheetOrder, cut, &cutShort);
            if (cutShort)
                warnOrderCut(*sheetOrder);
        }
        // BuildAnimationOrder limits one ORDER at a time, but several sheets add up in order, so
        // the total is limited here too.
        const size_t orderRoom = order.size() < kMaxOrderLength ? kMaxOrderLength - order.size() : 0;
        if (cut.size() > orderRoom)
        {
            warnOrderCut(sheet);
            cut.resize(orderRoom);
        }
        order.insert(order.end(), cut.begin(), cut.end());
    }

    void Animation2D::warnOrderCut(const XML::Node& node) const
    {
        Log().Write(LogLevel::WARN, LogThreshold::L0, L"Engine::Animation2D::Load", L" Animation: ", GetName(),
                    L" play order cut to ", kMaxOrderLength, L" steps!", where(node, GetName()));
    }
}
