// velmar-objgen: writes a deterministic Wavefront OBJ mesh of a given triangle count, for
// loader benchmarks and stress runs.
//
// The mesh is a rolling height field on a square-ish grid: every grid point is one position,
// one texture coordinate and one normal with the same index, so neighbouring triangles share
// corners the way exported meshes do and a loader's corner de-duplication has real work.
// The rows are cut into bands, one "g" group each (and one material each with --mtl).
//
// With --style exporter the file looks like what a modelling program writes instead: many
// objects, each a patch of its own with its positions, texture coordinates and normals written
// before its faces, six decimals (four for normals), a "usemtl" and an "s" line per group,
// materials shared between groups, and every corner naming a different position, texture
// coordinate and normal number, as the three lists of an exported mesh are numbered apart.

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace {

// Enough for any grid a 32-bit OBJ index can address, far beyond what a benchmark needs.
constexpr std::uint64_t kMaxTriangles = 1'000'000'000;
// Digits after the point: millimetre detail on a grid of unit cells.
constexpr int kDecimals = 5;
constexpr std::size_t kFlushSize = 1 << 20;

struct SOptions
{
    std::uint64_t triangles = 0;
    std::uint64_t groups = 1;
    std::uint64_t materials = 0; // 0: one per group
    std::string out;
    bool mtl = false;
    bool exporter = false;
};

void Usage(std::FILE* to)
{
    std::fputs("usage: velmar-objgen --triangles N --out FILE [--groups G] [--mtl] [--materials M]\n"
               "                     [--style grid|exporter]\n"
               "  writes a mesh of exactly N triangles with positions, texture coordinates and normals,\n"
               "  cut into G \"g\" groups (default 1); --mtl also writes FILE's .mtl library with M\n"
               "  materials (default: one per group) and names them with mtllib/usemtl. The grid style\n"
               "  (default) is one height field; the exporter style is G separate objects written the\n"
               "  way modelling programs export them.\n",
               to);
}

bool ParseCount(const char* text, std::uint64_t& value)
{
    const char* end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, value);
    return ec == std::errc() && ptr == end && value > 0;
}

// Parses argv; false (after a message) when the command line cannot be used.
bool ParseOptions(int argc, char** argv, SOptions& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--triangles" && hasValue) {
            if (!ParseCount(argv[++i], options.triangles) || options.triangles > kMaxTriangles) {
                std::fprintf(stderr, "velmar-objgen: --triangles needs a count from 1 to %llu\n",
                             static_cast<unsigned long long>(kMaxTriangles));
                return false;
            }
        } else if (arg == "--groups" && hasValue) {
            if (!ParseCount(argv[++i], options.groups)) {
                std::fputs("velmar-objgen: --groups needs a positive count\n", stderr);
                return false;
            }
        } else if (arg == "--materials" && hasValue) {
            if (!ParseCount(argv[++i], options.materials)) {
                std::fputs("velmar-objgen: --materials needs a positive count\n", stderr);
                return false;
            }
        } else if (arg == "--style" && hasValue) {
            const std::string_view style = argv[++i];
            if (style != "grid" && style != "exporter") {
                std::fputs("velmar-objgen: --style is grid or exporter\n", stderr);
                return false;
            }
            options.exporter = style == "exporter";
        } else if (arg == "--out" && hasValue) {
            options.out = argv[++i];
        } else if (arg == "--mtl") {
            options.mtl = true;
        } else if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            std::exit(0);
        } else {
            std::fprintf(stderr, "velmar-objgen: unknown or incomplete argument \"%s\"\n", argv[i]);
            return false;
        }
    }
    if (options.triangles == 0 || options.out.empty()) {
        std::fputs("velmar-objgen: --triangles and --out are required\n", stderr);
        return false;
    }
    if (options.materials == 0)
        options.materials = options.groups;
    return true;
}

// Text assembled in memory and written in large blocks: formatting hundreds of megabytes
// through stdio one number at a time would dominate the run.
class CWriter
{
public:
    explicit CWriter(std::FILE* file) : m_file(file) { m_buffer.reserve(kFlushSize + 256); }
    ~CWriter() { Flush(); }

    CWriter& operator<<(std::string_view text)
    {
        m_buffer.append(text);
        return Check();
    }

    CWriter& operator<<(std::uint64_t value)
    {
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, value);
        m_buffer.append(digits, r.ptr);
        return Check();
    }

    CWriter& operator<<(double value)
    {
        char digits[64];
        // A tiny negative number would print as "-0.00000"; OBJ readers take it, but it is noise.
        if (std::fabs(value) < 0.5 * std::pow(10.0, -m_decimals))
            value = 0.0;
        const auto r = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, m_decimals);
        m_buffer.append(digits, r.ptr);
        return Check();
    }

    // Digits after the point of the numbers written from now on.
    void SetDecimals(int decimals) { m_decimals = decimals; }

    // True when every byte so far reached the file.
    bool Flush()
    {
        if (!m_buffer.empty() && std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) != m_buffer.size())
            m_failed = true;
        m_buffer.clear();
        return !m_failed;
    }

private:
    CWriter& Check()
    {
        if (m_buffer.size() >= kFlushSize)
            Flush();
        return *this;
    }

    std::FILE* m_file;
    std::string m_buffer;
    int m_decimals = kDecimals;
    bool m_failed = false;
};

double Height(double x, double z) { return 2.0 * std::sin(x * 0.05) * std::cos(z * 0.07); }

bool WriteMaterials(const std::filesystem::path& path, std::uint64_t materials)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "velmar-objgen: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = true;
    {
        CWriter out(file);
        out << "# velmar-objgen material library\n";
        for (std::uint64_t k = 0; k < materials; ++k) {
            const double shade = 0.3 + 0.7 * static_cast<double>(k % 8) / 7.0;
            out << "\nnewmtl mat" << k << "\nKa 0.20000 0.20000 0.20000\nKd " << shade << " " << shade << " "
                << 1.0 - shade * 0.5 << "\nKs 0.00000 0.00000 0.00000\nNs 10.00000\nd 1.00000\nillum 2\nmap_Kd mat"
                << k << ".tga\n";
        }
        ok = out.Flush();
    }
    return std::fclose(file) == 0 && ok;
}

// The grid's shape for a triangle count: columns and rows of quads.
void GridSize(std::uint64_t triangles, std::uint64_t& columns, std::uint64_t& rows)
{
    const std::uint64_t quads = (triangles + 1) / 2;
    columns = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::llround(std::sqrt(double(quads)))));
    rows = (quads + columns - 1) / columns;
}

void WriteGrid(CWriter& out, const SOptions& options, std::uint64_t columns, std::uint64_t rows)
{
    const std::uint64_t stride = columns + 1;
    for (std::uint64_t j = 0; j <= rows; ++j)
        for (std::uint64_t i = 0; i <= columns; ++i)
            out << "v " << double(i) << " " << Height(double(i), double(j)) << " " << double(j) << "\n";
    for (std::uint64_t j = 0; j <= rows; ++j)
        for (std::uint64_t i = 0; i <= columns; ++i)
            out << "vt " << double(i) / double(columns) << " " << double(j) / double(rows) << "\n";
    for (std::uint64_t j = 0; j <= rows; ++j) {
        for (std::uint64_t i = 0; i <= columns; ++i) {
            const double x = double(i), z = double(j);
            const double dx = 0.1 * std::cos(x * 0.05) * std::cos(z * 0.07);
            const double dz = -0.14 * std::sin(x * 0.05) * std::sin(z * 0.07);
            const double length = std::sqrt(dx * dx + 1.0 + dz * dz);
            out << "vn " << -dx / length << " " << 1.0 / length << " " << -dz / length << "\n";
        }
    }

    std::uint64_t written = 0;
    auto corner = [&](std::uint64_t i, std::uint64_t j) -> CWriter& {
        const std::uint64_t k = j * stride + i + 1;
        return out << " " << k << "/" << k << "/" << k;
    };
    for (std::uint64_t g = 0; g < options.groups; ++g) {
        out << "g part" << g << "\n";
        if (options.mtl)
            out << "usemtl mat" << g % options.materials << "\n";
        const std::uint64_t firstRow = rows * g / options.groups;
        const std::uint64_t lastRow = rows * (g + 1) / options.groups;
        for (std::uint64_t j = firstRow; j < lastRow && written < options.triangles; ++j) {
            for (std::uint64_t i = 0; i < columns && written < options.triangles; ++i) {
                // Counter-clockwise seen from above (+y), matching the normals.
                out << "f";
                corner(i, j);
                corner(i + 1, j + 1);
                corner(i + 1, j) << "\n";
                if (++written == options.triangles)
                    break;
                out << "f";
                corner(i, j);
                corner(i, j + 1);
                corner(i + 1, j + 1) << "\n";
                ++written;
            }
        }
    }
}

// Each group is an object of its own: a bulging patch placed on a wide grid of objects, its
// lists written before its faces. Texture coordinates are listed column by column and normals
// from the last row back, so a corner's three numbers differ as an exporter's do.
void WriteObjects(CWriter& out, const SOptions& options)
{
    std::uint64_t positionBase = 0, texCoordBase = 0, normalBase = 0;
    for (std::uint64_t g = 0; g < options.groups; ++g) {
        const std::uint64_t triangles = options.triangles * (g + 1) / options.groups - options.triangles * g / options.groups;
        std::uint64_t columns = 0, rows = 0;
        GridSize(std::max<std::uint64_t>(triangles, 2), columns, rows);
        const double originX = double(g % 20) * 37.5 - 360.0, originZ = double(g / 20) * 41.25 - 400.0;
        const double cell = 30.0 / double(std::max(columns, rows));
        auto bulge = [&](std::uint64_t i, std::uint64_t j) {
            const double u = double(i) / double(columns) - 0.5, v = double(j) / double(rows) - 0.5;
            return 6.0 * (0.5 - u * u - v * v) + 0.25 * double(g % 7);
        };
        out.SetDecimals(6);
        for (std::uint64_t j = 0; j <= rows; ++j)
            for (std::uint64_t i = 0; i <= columns; ++i)
                out << "v " << originX + double(i) * cell << " " << bulge(i, j) << " " << originZ - double(j) * cell
                    << "\n";
        for (std::uint64_t i = 0; i <= columns; ++i)
            for (std::uint64_t j = 0; j <= rows; ++j)
                out << "vt " << double(i) / double(columns) << " " << double(j) / double(rows) << "\n";
        out.SetDecimals(4);
        for (std::uint64_t j = rows + 1; j-- > 0;) {
            for (std::uint64_t i = 0; i <= columns; ++i) {
                const double dx = -12.0 * (double(i) / double(columns) - 0.5) / double(columns) / cell;
                const double dz = 12.0 * (double(j) / double(rows) - 0.5) / double(rows) / cell;
                const double length = std::sqrt(dx * dx + 1.0 + dz * dz);
                out << "vn " << -dx / length << " " << 1.0 / length << " " << -dz / length << "\n";
            }
        }
        out << "g object" << g << "\n";
        if (options.mtl)
            out << "usemtl mat" << g % options.materials << "\n";
        out << "s 1\n";
        auto corner = [&](std::uint64_t i, std::uint64_t j) -> CWriter& {
            const std::uint64_t p = positionBase + j * (columns + 1) + i + 1;
            const std::uint64_t t = texCoordBase + i * (rows + 1) + j + 1;
            const std::uint64_t n = normalBase + (rows - j) * (columns + 1) + i + 1;
            return out << " " << p << "/" << t << "/" << n;
        };
        std::uint64_t written = 0;
        for (std::uint64_t j = 0; j < rows && written < triangles; ++j) {
            for (std::uint64_t i = 0; i < columns && written < triangles; ++i) {
                out << "f";
                corner(i, j);
                corner(i + 1, j);
                corner(i + 1, j + 1) << "\n";
                if (++written == triangles)
                    break;
                out << "f";
                corner(i, j);
                corner(i + 1, j + 1);
                corner(i, j + 1) << "\n";
                ++written;
            }
        }
        const std::uint64_t points = (rows + 1) * (columns + 1);
        positionBase += points;
        texCoordBase += points;
        normalBase += points;
    }
}

bool WriteMesh(const SOptions& options)
{
    std::uint64_t columns = 0, rows = 0;
    GridSize(options.triangles, columns, rows);
    if (!options.exporter && options.groups > rows) {
        std::fprintf(stderr, "velmar-objgen: %llu triangles make %llu grid rows, too few for %llu groups\n",
                     static_cast<unsigned long long>(options.triangles), static_cast<unsigned long long>(rows),
                     static_cast<unsigned long long>(options.groups));
        return false;
    }
    if (options.exporter && options.groups > options.triangles) {
        std::fputs("velmar-objgen: the exporter style needs a triangle for every group\n", stderr);
        return false;
    }
    const std::filesystem::path objPath = options.out;
    std::filesystem::path mtlPath = objPath;
    mtlPath.replace_extension(".mtl");
    if (options.mtl && !WriteMaterials(mtlPath, options.materials))
        return false;

    std::FILE* file = std::fopen(objPath.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "velmar-objgen: cannot create %s: %s\n", objPath.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = true;
    {
        CWriter out(file);
        out << "# velmar-objgen: " << options.triangles << " triangles, " << options.groups << " groups\n";
        if (options.mtl)
            out << "mtllib " << mtlPath.filename().string() << "\n";
        if (options.exporter)
            WriteObjects(out, options);
        else
            WriteGrid(out, options, columns, rows);
        ok = out.Flush();
    }
    if (std::fclose(file) != 0 || !ok) {
        std::fprintf(stderr, "velmar-objgen: writing %s failed\n", objPath.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    SOptions options;
    if (!ParseOptions(argc, argv, options)) {
        Usage(stderr);
        return 2;
    }
    return WriteMesh(options) ? 0 : 1;
}
