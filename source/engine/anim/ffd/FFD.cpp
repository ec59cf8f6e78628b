/*
 * Bends a rectangle by a grid of control points: it loads the grid from XML, maps u, v coordinates
 * through it and writes it as texels into a part of a shared matrix texture. Building or binding a
 * grid marks it dirty, and WriteMatrixTexture uploads it only then. A grid holds its texture
 * weakly and may outlive it; the texture all windows share sits in a process-wide slot that is
 * emptied when the watched renderer is destroyed. The settings readers write the same values, so a
 * later call overrides an earlier one.
 */
#include "engine/anim/ffd/FFD.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/IRenderer.h"
#include "engine/render/texture/SharedTexture.h"
#include "engine/render/texture/Texture2D.h"

#include <algorithm>
#include <locale>
#include <sstream>

namespace Engine
{
    namespace
    {
        // InitGrid divides by the cell count, which is one less than the points, and
        // extrapolateBorder needs two real points on each axis.
        constexpr int kMinPoints = 2;
        // A window's grid is a few points a side; each point is a texel of the matrix texture
        // and is evaluated every step, so a grid of 10,000 a side (10^8 points) is refused.
        constexpr int kMaxPoints = 64;
        // Sides of square pages. A grid of 3 by 3 points takes a part of 6 by 7 texels, one of 64
        // by 64 takes 67 by 68, more than a page of 64 offers.
        constexpr uint32_t kFirstPage = 16;
        constexpr uint32_t kGrowSizes[] = {32, 64, 128, 256};

        // Numbers of the command line, read as a wide string stream reads them; an unreadable
        // value leaves the setting alone.
        template <typename T>
        void readOption(const std::map<std::wstring, std::wstring>& options, const wchar_t* key, T& value)
        {
            const auto found = options.find(key);
            if (found == options.end())
                return;
            std::wistringstream stream(found->second);
            // Keeps the point as the decimal sign whatever the global locale is; with a comma
            // locale 0.5 would be read as 0.
            stream.imbue(std::locale::classic());
            // A failed read can store 0 in its target, so the number goes into a local first.
            T read{};
            if (stream >> read)
                value = read;
        }

        void logLine(int level, const wchar_t* where, const std::wstring& text)
        {
            if (!Log::IsWanted(level, LogThreshold::L0, L""))
                return;
            Log(level, LogThreshold::L0).Begin(nullptr) << where << text;
        }

        // Drops the matrix texture with the renderer whose texture manager holds its pages.
        class MatrixTextureKeeper : public SigSlot::has_slots<SigSlot::multi_threaded_local>
        {
        public:
            // Moves the connection to another renderer, which must not be null. The old connection
            // goes first, so that the old renderer's end cannot empty a slot that now serves the
            // new one.
            void Watch(IRenderer* renderer)
            {
                if (renderer == watched)
                    return;
                disconnect_all();
                watched = renderer;
                renderer->destroyedSignal.connect(this, &MatrixTextureKeeper::OnRendererDestroyed);
            }

            // Empties the shared slot; the grids hold weak pointers, so they find the texture gone
            // once no other owner is left.
            int32_t OnRendererDestroyed()
            {
                // Forgotten so that a later renderer at the same address is connected again
                // instead of being taken for the watched one.
                watched = nullptr;
                FFD::GetSharedMatrixTexture().reset();
                return 0;
            }

        private:
            IRenderer* watched = nullptr;
        };

        // Never destroyed: the grids of windows torn down at exit still give their parts back.
        MatrixTextureKeeper& keeper()
        {
            static auto* const instance = new MatrixTextureKeeper;
            return *instance;
        }

        // Turns a missing engine and an exception from GetRenderer into null, so callers have one
        // case to test.
        IRenderer* engineRenderer()
        {
            MyEngine* engine = MyEngine::GetInstance();
            if (!engine)
                return nullptr;
            try
            {
                return engine->GetRenderer();
            }
            catch (const std::exception&)
            {
                return nullptr;
            }
        }

        // RG16_F where vertex shaders read it, else ARGB32_D; UNKNOWN with neither.
        DisplayFormat::Enumeration chooseFormat(IRenderer* renderer)
        {
            // A null renderer falls through to the log line, so a result other than UNKNOWN also
            // tells the caller that the renderer exists.
            if (renderer)
                for (const auto format : {DisplayFormat::RG16_F, DisplayFormat::ARGB32_D})
                    if (renderer->IsVertexTextureFormatSupported(format))
                        return format;
            logLine(LogLevel::ERR, L"Engine::FFD::CreateSharedMatrixTexture", L" Cannot find FFD Matrixtextureformat!");
            return DisplayFormat::UNKNOWN;
        }

        void addGrowSizes(SharedTexture& texture, const uint32_t& width, const uint32_t& height)
        {
            for (const uint32_t size : kGrowSizes)
                texture.AddSize({size, size});
            texture.AddSize({width, height});
        }
    }

    FFD::FFD(const XML::Node& node)
    {
        Load(node);
    }

    // Copies the grid but not its place in the texture: the copy takes a part of its own, or both
    // would write the same texels and the first to be destroyed would remove the other's part. It
    // starts dirty because the new part does not hold its points yet.
    FFD::FFD(const FFD& other)
        : points(other.points), countX(other.countX), countY(other.countY), cellsX(other.cellsX), cellsY(other.cellsY),
          cellSizeX(other.cellSizeX), cellSizeY(other.cellSizeY), mode(other.mode), dirty(true)
    {
        if (const std::shared_ptr<SharedTexture> texture = other.matrixTexture.lock())
            SetMatrixTexture(texture);
    }

    FFD::~FFD()
    {
        releasePart();
    }

    // Hands the part back while the texture still exists, else just drops the pointer. The part is
    // cleared either way, so a second call does nothing.
    void FFD::releasePart()
    {
        if (const std::shared_ptr<SharedTexture> texture = matrixTexture.lock(); texture && matrixPart)
            texture->RemovePart(matrixPart);
        matrixPart.reset();
    }

    // Settles the counts first, then the cells, then the points, since InitGrid sizes everything
    // from the counts. Can be called again on a grid that is already bound.
    void FFD::Load(const XML::Node& node)
    {
        // Without INIT_QUAD all points start at 0, 0.
        QUAD<float> quad(cml::vector2f(0.0f, 0.0f), cml::vector2f(0.0f, 0.0f), cml::vector2f(0.0f, 0.0f),
                         cml::vector2f(0.0f, 0.0f));
        if (const XML::Node* initQuad = node.FindChild(L"INIT_QUAD"))
            quad.Load(*initQuad);

        std::wstring text;
        if (node.GetAttributeValue(text, L"CONTROL_PTS"))
        {
            std::wistringstream in(text);
            int x = 3;
            // Text that does not start with a number leaves the counts as they were.
            if (in >> x)
            {
                int y = x;
                // One number means the same count on both axes: "5" gives 5 by 5, "4 2" gives 4 by
                // 2. y is set again because a failed read can store 0 in it.
                if (!(in >> y))
                    y = x;
                // A single point along an axis has no cell to map through.
                if (x < kMinPoints || y < kMinPoints)
                    logLine(LogLevel::WARN, L"Engine::FFD::Load",
                            L" CONTROL_PTS \"" + text + L"\" below 2, read as 2" + XML::Location(node));
                if (x > kMaxPoints || y > kMaxPoints)
                    logLine(LogLevel::WARN, L"Engine::FFD::Load",
                            L" CONTROL_PTS \"" + text + L"\" above " + std::to_wstring(kMaxPoints) + L", read as " +
                                std::to_wstring(kMaxPoints) + XML::Location(node));
                // For example "1 100" becomes 2 by 64 points, which makes 1 by 63 cells.
                countX = std::clamp(x, kMinPoints, kMaxPoints);
                countY = std::clamp(y, kMinPoints, kMaxPoints);
            }
        }
        cellsX = countX - 1;
        cellsY = countY - 1;
        if (node.GetAttributeValue(text, L"INTERPOL_MODE"))
            mode = InterpolMode::FromString(text);
        InitGrid(quad);
        // A bound grid read again may have changed its counts: its part follows its size.
        if (const std::shared_ptr<SharedTexture> texture = matrixTexture.lock(); texture && matrixPart)
        {
            releasePart();
            matrixPart = texture->AddPart({GetPartWidth(), GetPartHeight()});
        }
    }

    // Rebuilds all points from the quad, dropping any deformation. cellsX and cellsY must already
    // match the counts and be at least 1.
    void FFD::InitGrid(const QUAD<float>& quad)
    {
        points.clear();
        cellSizeX = 1.0f / static_cast<float>(cellsX);
        cellSizeY = 1.0f / static_cast<float>(cellsY);
        // Two extra points on each side of both axes hold the border, so real point i, j is stored
        // at i + 2, j + 2. The border stays at its initial values until extrapolateBorder fills
        // it.
        points.assign(static_cast<size_t>(countX + 4), std::vector<ControlPoint>(static_cast<size_t>(countY + 4)));
        for (int i = 0; i < countX; ++i)
            for (int j = 0; j < countY; ++j)
            {
                // Points are spread evenly from 0 to 1 inclusive: three of them lie at 0, 0.5 and
                // 1.
                const float u = static_cast<float>(i) / static_cast<float>(cellsX);
                const float v = static_cast<float>(j) / static_cast<float>(cellsY);
                const cml::vector2f p = quad.GetPoint(cml::vector2f(u, v));
                points[i + 2][j + 2] = ControlPoint{p[0], p[1], p[0], p[1], u, v};
            }
        dirty = true;
    }

    // Finds the point that starts the cell around uv, then steps by di, dj. With 2 cells and u of
    // 0.6, 1.2 is cut to index 1, and di of 1 gives index 2.
    const FFD::ControlPoint& FFD::GetControlPoint(const cml::vector2f& uv, const int& di, const int& dj) const
    {
        int ix = static_cast<int>(static_cast<float>(cellsX) * uv[0] + static_cast<float>(di));
        int iy = static_cast<int>(static_cast<float>(cellsY) * uv[1] + static_cast<float>(dj));
        // Clamped to the real points, so coordinates outside 0 to 1 get an edge point and the
        // border is never returned.
        ix = std::max(std::min(ix, cellsX), 0);
        iy = std::max(std::min(iy, cellsY), 0);
        return points[ix + 2][iy + 2];
    }

    // Shares the lookup of the const overload. Writing through the reference does not set dirty,
    // and without it WriteMatrixTexture skips the grid.
    FFD::ControlPoint& FFD::GetControlPoint(const cml::vector2f& uv, const int& di, const int& dj)
    {
        return const_cast<ControlPoint&>(static_cast<const FFD&>(*this).GetControlPoint(uv, di, dj));
    }

    // DEFAULT stands for the grid's own mode; whatever is not CATMULL in the end is mapped
    // linearly.
    cml::vector2f FFD::MapPoint(const cml::vector2f& uv, const InterpolMode::Enumeration& asked) const
    {
        const InterpolMode::Enumeration effective = asked == InterpolMode::DEFAULT ? mode : asked;
        return effective == InterpolMode::CATMULL ? mapCatmull(uv) : mapLinear(uv);
    }

    // Blends the four corners of the cell, first along u, then along v. With 2 cells and u of 0.6
    // the cell starts at 0.5, so s is 0.1 / 0.5 = 0.2 and the corners weigh 0.8 and 0.2. At u of 1
    // both columns are the same clamped point and s is 0, so the edge is met exactly.
    cml::vector2f FFD::mapLinear(const cml::vector2f& uv) const
    {
        const ControlPoint& p00 = GetControlPoint(uv, 0, 0);
        const ControlPoint& p10 = GetControlPoint(uv, 1, 0);
        const ControlPoint& p01 = GetControlPoint(uv, 0, 1);
        const ControlPoint& p11 = GetControlPoint(uv, 1, 1);
        const float s = (uv[0] - p00.u) / cellSizeX;
        const float t = (uv[1] - p00.v) / cellSizeY;
        const float topX = (1.0f - s) * p00.x + s * p10.x;
        const float topY = (1.0f - s) * p00.y + s * p10.y;
        const float bottomX = (1.0f - s) * p01.x + s * p11.x;
        const float bottomY = (1.0f - s) * p01.y + s * p11.y;
        return cml::vector2f((1.0f - t) * topX + t * bottomX, (1.0f - t) * topY + t * bottomY);
    }

    // Runs a curve along u through each of four rows of points, then one along v through the four
    // results, so 16 lookups go into one position. s and t are the place within the cell, as in
    // mapLinear.
    cml::vector2f FFD::mapCatmull(const cml::vector2f& uv) const
    {
        const ControlPoint& p00 = GetControlPoint(uv, 0, 0);
        const float s = (uv[0] - p00.u) / cellSizeX;
        const float t = (uv[1] - p00.v) / cellSizeY;
        float rowX[4];
        float rowY[4];
        for (int b = -1; b <= 2; ++b)
        {
            const ControlPoint* q[4];
            // Next to an edge the clamped lookup returns the edge point twice: in the first cell a
            // of -1 and of 0 both give point 0.
            for (int a = -1; a <= 2; ++a)
                q[a + 1] = &GetControlPoint(uv, a, b);
            rowX[b + 1] = CatmullRom(q[0]->x, q[1]->x, q[2]->x, q[3]->x, s);
            rowY[b + 1] = CatmullRom(q[0]->y, q[1]->y, q[2]->y, q[3]->y, s);
        }
        return cml::vector2f(CatmullRom(rowX[0], rowX[1], rowX[2], rowX[3], t),
                             CatmullRom(rowY[0], rowY[1], rowY[2], rowY[3], t));
    }

    // One less than the stored countX + 4, since WriteMatrixTexture leaves out index 0. The header
    // row needs two texels, hence the lower bound.
    uint32_t FFD::GetPartWidth() const
    {
        return static_cast<uint32_t>(std::max(countX + 3, 2));
    }

    // One header row and countY + 3 rows of points, so 7 for three points.
    uint32_t FFD::GetPartHeight() const
    {
        return static_cast<uint32_t>(countY + 4);
    }

    // Binds the grid to a texture and reserves a part of the grid's current size; null unbinds it.
    // Binding the same texture again keeps the part.
    void FFD::SetMatrixTexture(const std::shared_ptr<SharedTexture>& texture)
    {
        const std::shared_ptr<SharedTexture> bound = matrixTexture.lock();
        if (bound == texture)
            return;
        // Must come before matrixTexture changes, because the part is returned to the texture it
        // was taken from.
        releasePart();
        matrixTexture = texture;
        if (texture)
            matrixPart = texture->AddPart({GetPartWidth(), GetPartHeight()});
        dirty = true;
    }

    // Fills the two border rings by continuing the outermost cell in a straight line. Real points
    // at 0 and 10 get -10 and -20 before them; an end at 90 and 100 goes on to 110 and 120.
    void FFD::extrapolateBorder()
    {
        const auto continueLine = [](ControlPoint& out, const ControlPoint& from, const float dx, const float dy) {
            out.x = from.x - dx;
            out.y = from.y - dy;
        };
        for (int i = 2; i <= countX + 1; ++i)
        {
            std::vector<ControlPoint>& column = points[i];
            const float dx = column[3].x - column[2].x;
            const float dy = column[3].y - column[2].y;
            continueLine(column[1], column[2], dx, dy);
            continueLine(column[0], column[1], dx, dy);
            // Measured from the last point back to the one before it, so subtracting it in
            // continueLine leads outwards.
            const float ex = column[countY].x - column[countY + 1].x;
            const float ey = column[countY].y - column[countY + 1].y;
            continueLine(column[countY + 2], column[countY + 1], ex, ey);
            continueLine(column[countY + 3], column[countY + 2], ex, ey);
        }
        // Runs over the border rows too, which the first loop has just filled for the real
        // columns; that order gives the corners their values.
        for (int j = 0; j <= countY + 3; ++j)
        {
            const float dx = points[3][j].x - points[2][j].x;
            const float dy = points[3][j].y - points[2][j].y;
            continueLine(points[1][j], points[2][j], dx, dy);
            continueLine(points[0][j], points[1][j], dx, dy);
            const float ex = points[countX][j].x - points[countX + 1][j].x;
            const float ey = points[countX][j].y - points[countX + 1][j].y;
            continueLine(points[countX + 2][j], points[countX + 1][j], ex, ey);
            continueLine(points[countX + 3][j], points[countX + 2][j], ex, ey);
        }
    }

    // Uploads the grid if it has changed and has a part on a living page; otherwise it returns and
    // leaves dirty as it is.
    void FFD::WriteMatrixTexture()
    {
        if (!dirty || !matrixPart)
            return;
        const std::shared_ptr<Texture2D> page = matrixPart->texture.lock();
        if (!page)
            return;
        const RECTANGLE<int> rect(static_cast<int>(matrixPart->rect.left), static_cast<int>(matrixPart->rect.top),
                                  static_cast<int>(matrixPart->rect.right), static_cast<int>(matrixPart->rect.bottom));
        // A failed lock also keeps dirty set, so the next call tries again.
        if (!page->Lock(rect, LockFlags::DISCARD, 0))
            return;
        const float cx = static_cast<float>(cellsX);
        const float cy = static_cast<float>(cellsY);
        // The first texel holds the cell counts, the second their inverses: 2, 2 and 0.5, 0.5 for
        // 3 by 3 points.
        page->SetLockedTexel(ColorRGBA(cx, cy, cx, cy), 0, 0);
        page->SetLockedTexel(ColorRGBA(1.0f / cx, 1.0f / cy, 1.0f / cx, 1.0f / cy), 1, 0);
        // The loops below read border points, so these must follow the current real points first.
        extrapolateBorder();
        // Writes stored indices 1 to count + 3 on each axis, that is one border point before the
        // real ones and two after. The first real point, stored at 2, 2, lands in texel 1, 2,
        // below the header row.
        for (int k = 0; k <= countY + 2; ++k)
            for (int m = 0; m <= countX + 2; ++m)
            {
                const ControlPoint& p = points[m + 1][k + 1];
                page->SetLockedTexel(ColorRGBA(p.x, p.y, 0.0f, 1.0f), m, k + 1);
            }
        dirty = false;
        page->Unlock(0);
    }

    void FFD::LoadSettings(const XML::Node& node)
    {
        node.GetAttributeValue(TimeStep, L"TIMESTEPS");
        // The key of this section is spelled so; the GUI system's own section spells it right.
        node.GetAttributeValue(MaxAcceleration, L"MAX_ACCELAERATION");
        node.GetAttributeValue(MaxVelocity, L"MAX_VELOCITY");
        node.GetAttributeValue(Damping, L"DAMPING");
        node.GetAttributeValue(UseFFD, L"USE_FFD");
    }

    void FFD::ApplyCommandLine(const std::map<std::wstring, std::wstring>& options)
    {
        readOption(options, L"FFD_TIMESTEPS", TimeStep);
        readOption(options, L"FFD_MAX_ACC", MaxAcceleration);
        readOption(options, L"FFD_MAX_VEL", MaxVelocity);
        readOption(options, L"FFD_DAMPING", Damping);
        const auto useFFD = options.find(L"USE_FFD");
        // Any text other than exactly "0" turns deformation on, "false" included.
        if (useFFD != options.end())
            UseFFD = useFFD->second != L"0";
    }

    // Sets the same values as LoadSettings under other keys and leaves UseFFD alone. The time step
    // is read as text because it may be given as a quotient.
    void FFD::LoadGUISettings(const XML::Node& node)
    {
        node.GetAttributeValue(MaxAcceleration, L"MAX_ACCELERATION");
        node.GetAttributeValue(MaxVelocity, L"MAX_VELOCITY");
        std::wstring text;
        if (node.GetAttributeValue(text, L"TIMESTEP"))
            ReadTimeStep(text, TimeStep);
        node.GetAttributeValue(Damping, L"USER_DAMPING");
    }

    // Takes one number or two separated by white space, the second dividing the first: "1 60"
    // gives 1 / 60, about 0.0167. A zero divisor is ignored, and value is untouched when no number
    // can be read.
    bool FFD::ReadTimeStep(const std::wstring& text, double& value)
    {
        std::wistringstream in(text);
        in.imbue(std::locale::classic());
        double a = 0.0;
        if (!(in >> a))
            return false;
        double b = 0.0;
        if (in >> b)
            a = b != 0.0 ? a / b : a;
        value = a;
        return true;
    }

    // Returns the slot itself, so that creation and the renderer's end can fill and empty it in
    // place.
    std::shared_ptr<SharedTexture>& FFD::GetSharedMatrixTexture()
    {
        // Never destroyed: it is emptied with the renderer, and a texture still held at exit must
        // not go back to a texture manager that is already gone.
        static auto* const texture = new std::shared_ptr<SharedTexture>;
        return *texture;
    }

    // Being created is not enough: the page behind the shared texture must exist as well.
    bool FFD::HasSharedMatrixTexture()
    {
        const std::shared_ptr<SharedTexture>& texture = GetSharedMatrixTexture();
        return UseFFD && texture && !texture->GetTexture().expired();
    }

    // Creates the shared texture or adapts the present one to the format the renderer supports,
    // then adds the sizes it may grow to.
    bool FFD::CreateSharedMatrixTexture(const uint32_t& width, const uint32_t& height)
    {
        std::shared_ptr<SharedTexture>& texture = GetSharedMatrixTexture();
        IRenderer* renderer = engineRenderer();
        const DisplayFormat::Enumeration format = chooseFormat(renderer);
        // Without a usable format nothing is changed, and the result tells whether an earlier
        // texture is still there. Past this point renderer is not null.
        if (format == DisplayFormat::UNKNOWN)
            return texture != nullptr;
        if (!texture)
        {
            texture = std::make_shared<SharedTexture>(renderer->GetTextureManager(),
                                                      SharedTexture::Size{kFirstPage, kFirstPage}, format, 0, true,
                                                      ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
            // Ties the slot to the renderer whose texture manager was just handed over.
            keeper().Watch(renderer);
        }
        else if (texture->GetFormat() != format)
        {
            texture->SetFormat(format);
            texture->Rebuild(0);
        }
        addGrowSizes(*texture, width, height);
        return true;
    }

    // Works like the overload with a size, but takes the texture's description from node and adds
    // no grow sizes.
    bool FFD::CreateSharedMatrixTexture(const XML::Node& node)
    {
        std::shared_ptr<SharedTexture>& texture = GetSharedMatrixTexture();
        IRenderer* renderer = engineRenderer();
        const DisplayFormat::Enumeration format = chooseFormat(renderer);
        if (format == DisplayFormat::UNKNOWN)
            return texture != nullptr;
        if (texture)
        {
            // Loaded in place rather than replaced, so the weak pointers of grids already bound to
            // it stay good.
            texture->Load(node);
        }
        else
        {
            texture = std::make_shared<SharedTexture>(renderer->GetTextureManager(), node);
            keeper().Watch(renderer);
        }
        // Checked after loading, so that the format the renderer supports wins over a different
        // one.
        if (texture->GetFormat() != format)
        {
            texture->SetFormat(format);
            texture->Rebuild(0);
        }
        return true;
    }
}
