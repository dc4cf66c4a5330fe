/*
 * Builds length-limited Huffman codes from symbol counts and run-length codes the resulting
 * lengths for a dynamic block header. build_code merges the counts in a TreeBuilder heap, reads
 * each leaf's depth from the merge order, shortens codes over the limit and lets assign_codes
 * derive the bit patterns. Along the way it adds the price of the symbols to a BlockCost that
 * flush_block shares between its calls. Tie-breaking and the order of steps decide which of
 * several equally good codes comes out, so changing them changes the output bytes.
 */
#include "platform/compression/detail/huffman.hpp"

#include <algorithm>

namespace tovra::platform::compression::detail {
namespace {

// Room for the leaves and inner nodes of the largest alphabet, and the slots of the heap.
constexpr int kNodeRoom = 2 * static_cast<int>(kLiteralLengthCount) + 1;

// The nodes of one tree under construction and the heap that orders them.
class TreeBuilder {
  public:
    // Inner nodes are numbered from `leaves` up, so they never clash with a symbol and build_code
    // can recognise them as numbers above `max_code`.
    explicit TreeBuilder(std::size_t leaves) : next_node_(static_cast<int>(leaves)) {}

    std::array<std::uint32_t, kNodeRoom> count{};
    std::array<std::uint8_t, kNodeRoom> depth{};
    std::array<std::uint16_t, kNodeRoom> parent{};
    std::array<std::uint16_t, kNodeRoom> bits{};
    // heap[1..heap_size] is a min-heap; from heap_top on, the nodes leave it in merge order.
    std::array<int, kNodeRoom + 1> heap{};
    int heap_size = 0;
    int heap_top = kNodeRoom;

    void push_leaf(int symbol) { heap[++heap_size] = symbol; }

    void order_heap() {
        for (int slot = heap_size / 2; slot >= 1; --slot) {
            sift_down(slot);
        }
    }

    // Merges the two lightest subtrees until one remains.
    void merge_all() {
        // Needs at least two entries in the heap, which build_code ensures. The new node takes the
        // place of the second lightest at the root, so each round shrinks the heap by one.
        do {
            const int lightest = heap[1];
            heap[1] = heap[heap_size--];
            sift_down(1);
            const int second = heap[1];
            // The merged nodes fill the array from its end downwards, so a parent always lands in
            // a lower slot than its children.
            heap[--heap_top] = lightest;
            heap[--heap_top] = second;
            const int node = next_node_++;
            count[node] = count[lightest] + count[second];
            depth[node] = static_cast<std::uint8_t>(std::max(depth[lightest], depth[second]) + 1);
            parent[lightest] = parent[second] = static_cast<std::uint16_t>(node);
            heap[1] = node;
            sift_down(1);
        } while (heap_size >= 2);
        heap[--heap_top] = heap[1];
    }

  private:
    // Equal counts are decided by the height of the subtree, the shallower one first, which keeps
    // the longest code short. A full tie counts as lighter, so sift_down leaves the moving node
    // where it is.
    bool lighter(int left, int right) const {
        return count[left] < count[right] ||
               (count[left] == count[right] && depth[left] <= depth[right]);
    }

    void sift_down(int slot) {
        const int moving = heap[slot];
        int child = slot * 2;
        while (child <= heap_size) {
            if (child < heap_size && lighter(heap[child + 1], heap[child])) {
                ++child;
            }
            if (lighter(moving, heap[child])) {
                break;
            }
            heap[slot] = heap[child];
            slot = child;
            child *= 2;
        }
        heap[slot] = moving;
    }

    int next_node_;
};

}  // namespace

void build_code(std::span<const std::uint32_t> counts, std::span<const std::uint8_t> fixed_lengths,
                std::span<const std::uint8_t> extra_bits, std::size_t first_extra,
                unsigned max_bits, CodeTree& tree, BlockCost& cost) {
    const std::size_t leaves = counts.size();
    TreeBuilder builder(leaves);
    int max_code = -1;
    for (std::size_t symbol = 0; symbol < leaves; ++symbol) {
        builder.count[symbol] = counts[symbol];
        if (counts[symbol] != 0) {
            max_code = static_cast<int>(symbol);
            builder.push_leaf(max_code);
        }
    }
    // A code needs two symbols: stand-ins fill in, priced so that they cost nothing in the end.
    while (builder.heap_size < 2) {
        // A block of literals alone has no distances, so symbols 0 and 1 stand in. If the sole
        // symbol is 5, symbol 0 does. Both codes are then one bit long, and the amounts subtracted
        // here cancel what the loop over the leaves adds.
        const int stand_in = max_code < 2 ? ++max_code : 0;
        builder.push_leaf(stand_in);
        builder.count[stand_in] = 1;
        builder.depth[stand_in] = 0;
        cost.optimal -= 1;
        if (!fixed_lengths.empty()) {
            cost.fixed -= fixed_lengths[stand_in];
        }
    }
    tree.max_code = max_code;
    builder.order_heap();
    builder.merge_all();

    // Lengths from the root down, cut at the limit; every cut node counts as an overflow.
    std::array<int, kMaxCodeBits + 1> per_length{};
    int overflow = 0;
    // The root has length 0. Walking up from it meets every parent before its children, so the
    // parent's length is already known.
    builder.bits[builder.heap[builder.heap_top]] = 0;
    int slot = builder.heap_top + 1;
    for (; slot < kNodeRoom; ++slot) {
        const int node = builder.heap[slot];
        unsigned length = builder.bits[builder.parent[node]] + 1U;
        if (length > max_bits) {
            length = max_bits;
            ++overflow;
        }
        builder.bits[node] = static_cast<std::uint16_t>(length);
        if (node > max_code) {
            continue;  // an inner node
        }
        ++per_length[length];
        // `extra_bits` begins at symbol `first_extra`: with 257 for literals, symbol 265 reads
        // entry 8, one extra bit.
        const std::int64_t extra =
            static_cast<std::size_t>(node) >= first_extra ? extra_bits[node - first_extra] : 0;
        const std::int64_t weight = builder.count[node];
        cost.optimal += weight * (length + extra);
        if (!fixed_lengths.empty()) {
            cost.fixed += weight * (fixed_lengths[node] + extra);
        }
    }
    if (overflow > 0) {
        // Move leaves down from the deepest level below the limit, two overflows at a time...
        do {
            unsigned length = max_bits - 1;
            while (per_length[length] == 0) {
                --length;
            }
            // The leaf moved down becomes an inner node whose children are itself and one
            // overflowing leaf. With a limit of 7 and a leaf at 6, level 6 loses one and level 7
            // gains two and gives one back, so the number of leaves stays the same.
            --per_length[length];
            per_length[length + 1] += 2;
            --per_length[max_bits];
            overflow -= 2;
        } while (overflow > 0);
        // ...then hand the lengths out again, longest first, to the leaves in reverse merge order.
        for (unsigned length = max_bits; length != 0; --length) {
            int left = per_length[length];
            while (left != 0) {
                // `slot` was left one past the end, so this starts with the first nodes merged,
                // the lightest, and gives them the longest codes.
                const int node = builder.heap[--slot];
                if (node > max_code) {
                    continue;
                }
                if (builder.bits[node] != length) {
                    // The price was summed with the old length, so only the difference is added;
                    // it may be negative.
                    cost.optimal += (static_cast<std::int64_t>(length) - builder.bits[node]) *
                                    static_cast<std::int64_t>(builder.count[node]);
                    builder.bits[node] = static_cast<std::uint16_t>(length);
                }
                --left;
            }
        }
    }
    tree.lengths.fill(0);
    for (std::size_t symbol = 0; symbol < leaves; ++symbol) {
        tree.lengths[symbol] = static_cast<std::uint8_t>(builder.bits[symbol]);
    }
    assign_codes(tree, leaves);
}

// Gives codes of one length consecutive values in symbol order, as a decoder rebuilds them from
// the lengths alone. Lengths 2, 1, 3, 3 start at 2 for two bits, 0 for one and 6 for three, giving
// 10, 0, 110 and 111.
void assign_codes(CodeTree& tree, std::size_t count) {
    std::array<std::uint16_t, kMaxCodeBits + 2> per_length{};
    for (std::size_t symbol = 0; symbol < count; ++symbol) {
        ++per_length[tree.lengths[symbol]];
    }
    // Unused symbols have length 0 and must not take up code space.
    per_length[0] = 0;
    std::array<std::uint16_t, kMaxCodeBits + 2> next{};
    std::uint32_t code = 0;
    for (unsigned length = 1; length <= kMaxCodeBits; ++length) {
        code = (code + per_length[length - 1]) << 1;
        next[length] = static_cast<std::uint16_t>(code);
    }
    for (std::size_t symbol = 0; symbol < count; ++symbol) {
        const unsigned length = tree.lengths[symbol];
        if (length == 0) {
            tree.codes[symbol] = 0;
            continue;
        }
        std::uint32_t forward = next[length]++;
        // The sink writes the lowest bit first while a decoder expects a code's highest bit first,
        // so the code is stored reversed: 110 becomes 011.
        std::uint32_t reversed = 0;
        for (unsigned bit = 0; bit < length; ++bit) {
            reversed = (reversed << 1) | (forward & 1U);
            forward >>= 1;
        }
        tree.codes[symbol] = static_cast<std::uint16_t>(reversed);
    }
}

// Appends to `runs` without clearing it and reads the first length unconditionally. Five lengths
// of 5 become one 5 and a repeat of four (extra value 1); 200 zeros become runs of 138 and 62,
// with extra values 127 and 51.
void append_length_runs(std::span<const std::uint8_t> lengths, int max_code,
                        std::vector<LengthRun>& runs) {
    constexpr int kPastEnd = 0xffff;  // differs from every length, so the last run ends
    int previous = -1;
    int next = lengths[0];
    int count = 0;
    int longest = next == 0 ? 138 : 7;
    int shortest = next == 0 ? 3 : 4;
    for (int symbol = 0; symbol <= max_code; ++symbol) {
        const int current = next;
        next = symbol < max_code ? lengths[static_cast<std::size_t>(symbol) + 1] : kPastEnd;
        if (++count < longest && current == next) {
            continue;
        }
        if (count < shortest) {
            for (; count > 0; --count) {
                runs.push_back({static_cast<std::uint8_t>(current), 0, 0});
            }
        } else if (current != 0) {
            // A repeat refers to the length sent just before it, so a new length goes out once as
            // itself first.
            if (current != previous) {
                runs.push_back({static_cast<std::uint8_t>(current), 0, 0});
                --count;
            }
            runs.push_back({kRepeatPrevious, 2, static_cast<std::uint8_t>(count - 3)});
        } else if (count <= 10) {
            runs.push_back({kRepeatShortZeros, 3, static_cast<std::uint8_t>(count - 3)});
        } else {
            runs.push_back({kRepeatLongZeros, 7, static_cast<std::uint8_t>(count - 11)});
        }
        count = 0;
        previous = current;
        // The limits depend on what comes next: zeros run to 138, the same length again can be a
        // bare repeat of 3 to 6, and a new length needs one more entry for itself, hence 4 to 7.
        if (next == 0) {
            longest = 138;
            shortest = 3;
        } else if (current == next) {
            longest = 6;
            shortest = 3;
        } else {
            longest = 7;
            shortest = 4;
        }
    }
}

}  // namespace tovra::platform::compression::detail
