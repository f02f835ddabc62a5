// Calls a skin engine's SkinH_AttachRes in a process that has no
// QApplication, and exits with its answer.
//
//   skin_probe ENGINE SKIN_FILE none|core
//
// "core" creates a QCoreApplication first (an application without widgets).
// Exit code 100 means the probe itself failed.

#include <QCoreApplication>
#include <cstdint>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kProbeFailed = 100;

using AttachFunction = std::int32_t(const void *, std::int32_t, const char *, std::int32_t,
                                    std::int32_t, std::int32_t);

std::vector<char> readFile(const char *path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), {});
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
        return kProbeFailed;
    std::optional<QCoreApplication> application;
    if (std::string(argv[3]) == "core")
        application.emplace(argc, argv);
    void *engine = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (engine == nullptr)
        return kProbeFailed;
    auto *attach = reinterpret_cast<AttachFunction *>(::dlsym(engine, "SkinH_AttachRes"));
    if (attach == nullptr)
        return kProbeFailed;
    const std::vector<char> skin = readFile(argv[2]);
    return attach(skin.data(), static_cast<std::int32_t>(skin.size()), nullptr, 0, 0, 0);
}
