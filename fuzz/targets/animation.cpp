// Animation files ("animation.cfg"), the frame ranges a character's MD3 meshes are played by.
//
// Input: the text of the file.
//
// Checked: the file is accepted exactly when it lists 25 animations, and no file makes the list
// grow past its cap.

#include "FuzzSupport.h"

#include "model/ModelLoader_MD3.h"

#include <memory>
#include <string>

namespace {

const std::string kFile = "models/a/animation.cfg";
std::unique_ptr<CModelLoader_MD3> s_loader;

// The smallest MD3 there is: a header with no frames, tags or surfaces.
std::string EmptyMesh()
{
    std::string bytes(108, '\0');
    bytes.replace(0, 4, "IDP3");
    bytes[4] = 15; // version
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::Start(argc, argv, fuzz::EStart::Files);
    fuzz::WriteFile("models/a/empty.md3", EmptyMesh());
    s_loader = std::make_unique<CModelLoader_MD3>("models/a/empty.md3");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::WriteFile(kFile, {reinterpret_cast<const char*>(data), size});
    const int result = s_loader->LoadAnimations(kFile);
    const std::size_t count = s_loader->GetAnimations().size();
    FUZZ_CHECK((result == 0) == (count == 25),
               "LoadAnimations answered " + std::to_string(result) + " for " + std::to_string(count) + " animations");
    FUZZ_CHECK(count <= 1000, std::to_string(count) + " animations kept");
    for (int a = -1; a <= int(count); ++a) {
        s_loader->GetAnimationFirstFrame(a);
        s_loader->GetAnimationNumFrames(a);
        s_loader->GetAnimationLoopingFrames(a);
        s_loader->GetAnimationFps(a);
    }
    return 0;
}
