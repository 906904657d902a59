// velmar-demo-pack STAGING OUT.pk3 PREFIX...: packs every file under STAGING whose
// path (relative to STAGING) lies in one of the PREFIX folders into the deflated
// zip archive OUT.pk3, named by that relative path, in name order, so the same
// files always make the same archive. The engine mounts such "pk3" archives found
// directly in its data folder.

#include "support/ZipWriter.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes(fs::file_size(path), '\0');
    if (!in.read(bytes.data(), std::streamsize(bytes.size())))
        throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

// True when the "/"-separated relative path lies inside one of the folders.
bool InFolders(const std::string& path, const std::vector<std::string>& folders)
{
    return std::any_of(folders.begin(), folders.end(),
                       [&](const std::string& folder) { return path.rfind(folder + "/", 0) == 0; });
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::cerr << "Usage: velmar-demo-pack STAGING OUT.pk3 PREFIX...\n"
                     "Packs the files of STAGING that lie in the PREFIX folders (e.g. models textures)\n"
                     "into a deflated pk3 (zip) archive.\n";
        return 2;
    }
    try {
        const fs::path staging = argv[1];
        const fs::path archive = argv[2];
        std::vector<std::string> folders;
        for (int i = 3; i < argc; ++i) {
            std::string folder = argv[i];
            while (!folder.empty() && folder.back() == '/')
                folder.pop_back();
            if (folder.empty())
                throw std::runtime_error("an empty folder name");
            folders.push_back(folder);
        }
        if (!fs::is_directory(staging))
            throw std::runtime_error(staging.string() + " is not a folder");

        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(staging))
            if (entry.is_regular_file()) {
                const std::string name = entry.path().lexically_relative(staging).generic_string();
                if (InFolders(name, folders))
                    names.push_back(name);
            }
        std::sort(names.begin(), names.end());

        std::vector<std::pair<std::string, std::string>> entries;
        for (const std::string& name : names)
            entries.emplace_back(name, ReadWhole(staging / name));
        const std::string bytes = test::ZipBytes(entries, test::EZipMethod::Deflated);

        // Written aside and renamed, so an interrupted run never leaves half an archive for the engine.
        if (archive.has_parent_path())
            fs::create_directories(archive.parent_path());
        const fs::path partial = archive.string() + ".partial";
        {
            std::ofstream out(partial, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), std::streamsize(bytes.size()));
            if (!out.flush())
                throw std::runtime_error("cannot write " + partial.string());
        }
        fs::rename(partial, archive);
        std::cout << "velmar-demo-pack: " << entries.size() << " files in " << archive.string() << "\n";
    } catch (const std::exception& error) {
        std::cerr << "velmar-demo-pack: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
