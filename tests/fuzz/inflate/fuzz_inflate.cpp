// libFuzzer target: our inflater against zlib's on any input read as raw deflate data. Both must
// fail, or both give the same document, end at the same byte and begin their blocks at the same
// places; the first byte picks the room the document may fill. A difference aborts.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "inflate_reference.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    constexpr std::size_t kRooms[] = {0, 1, 100, 4096, 1 << 16, 1 << 20};
    const std::size_t room = kRooms[data[0] % std::size(kRooms)];
    const std::string_view deflate(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string parting =
        tovra::platform::compression::testing::parting_from_zlib(deflate, room);
    if (!parting.empty()) {
        std::fprintf(stderr, "room %zu: %s\n", room, parting.c_str());
        std::abort();
    }
    return 0;
}
