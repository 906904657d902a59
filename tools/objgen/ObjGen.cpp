// velmar-objgen: writes a deterministic Wavefront OBJ mesh of a given triangle count, for
// loader benchmarks and stress runs.
//
// The mesh is a rolling height field on a square-ish grid: every grid point is one position,
// one texture coordinate and one normal with the same index, so neighbouring triangles share
// corners the way exported meshes do and a loader's corner de-duplication has real work.
// The rows are cut into bands, one "g" group each (and one material each with --mtl).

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
    std::string out;
    bool mtl = false;
};

void Usage(std::FILE* to)
{
    std::fputs("usage: velmar-objgen --triangles N --out FILE [--groups G] [--mtl]\n"
               "  writes a grid mesh of exactly N triangles with positions, texture coordinates and\n"
               "  normals, cut into G \"g\" groups (default 1); --mtl also writes FILE's .mtl library\n"
               "  with one material per group and names it with mtllib/usemtl.\n",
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
        if (std::fabs(value) < 0.5e-5)
            value = 0.0;
        const auto r = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, kDecimals);
        m_buffer.append(digits, r.ptr);
        return Check();
    }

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
    bool m_failed = false;
};

double Height(double x, double z) { return 2.0 * std::sin(x * 0.05) * std::cos(z * 0.07); }

bool WriteMaterials(const std::filesystem::path& path, std::uint64_t groups)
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
        for (std::uint64_t k = 0; k < groups; ++k) {
            const double shade = 0.3 + 0.7 * static_cast<double>(k % 8) / 7.0;
            out << "\nnewmtl mat" << k << "\nKa 0.20000 0.20000 0.20000\nKd " << shade << " " << shade << " "
                << 1.0 - shade * 0.5 << "\nKs 0.00000 0.00000 0.00000\nNs 10.00000\nd 1.00000\nillum 2\nmap_Kd mat"
                << k << ".tga\n";
        }
        ok = out.Flush();
    }
    return std::fclose(file) == 0 && ok;
}

bool WriteMesh(const SOptions& options)
{
    const std::uint64_t quads = (options.triangles + 1) / 2;
    const auto columns = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::llround(std::sqrt(double(quads)))));
    const std::uint64_t rows = (quads + columns - 1) / columns;
    if (options.groups > rows) {
        std::fprintf(stderr, "velmar-objgen: %llu triangles make %llu grid rows, too few for %llu groups\n",
                     static_cast<unsigned long long>(options.triangles), static_cast<unsigned long long>(rows),
                     static_cast<unsigned long long>(options.groups));
        return false;
    }
    const std::filesystem::path objPath = options.out;
    std::filesystem::path mtlPath = objPath;
    mtlPath.replace_extension(".mtl");
    if (options.mtl && !WriteMaterials(mtlPath, options.groups))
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
                out << "usemtl mat" << g << "\n";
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
