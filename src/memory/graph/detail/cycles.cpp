/*
 * Finds groups of mutually reachable nodes in one depth-first pass. Nodes are numbered as they are
 * entered and wait on a component stack, while a second stack of frames holds the path being
 * explored. Once a node's arcs are used up, its low value is passed to its parent, and a node
 * whose low value equals its own number closes a component.
 */
#include "memory/graph/detail/cycles.hpp"

#include <algorithm>
#include <limits>

namespace tovra::memory::graph::detail {
namespace {

constexpr std::size_t kUnvisited = std::numeric_limits<std::size_t>::max();

// Tarjan's strongly connected components with an explicit stack of the nodes being explored,
// each with the position of its next arc.
class ComponentSearch {
  public:
    // Keeps a reference, so the graph must outlive the search; arc targets index the arrays sized
    // here and must be below arcs.size().
    explicit ComponentSearch(const Adjacency& arcs)
        : arcs_(arcs), order_(arcs.size(), kUnvisited), low_(arcs.size()), on_stack_(arcs.size()) {}

    std::vector<std::vector<std::size_t>> run() {
        for (std::size_t node = 0; node < arcs_.size(); ++node) {
            if (order_[node] == kUnvisited) {
                explore(node);
            }
        }
        // Groups share no node, so comparing them as lists is decided by their smallest nodes.
        std::sort(found_.begin(), found_.end());
        return std::move(found_);
    }

  private:
    struct Frame {
        std::size_t node;
        std::size_t next_arc;
    };

    void enter(std::size_t node) {
        order_[node] = low_[node] = next_order_++;
        component_stack_.push_back(node);
        on_stack_[node] = true;
        frames_.push_back({node, 0});
    }

    void explore(std::size_t start) {
        enter(start);
        while (!frames_.empty()) {
            Frame& frame = frames_.back();
            const std::vector<std::size_t>& targets = arcs_[frame.node];
            if (frame.next_arc < targets.size()) {
                const std::size_t target = targets[frame.next_arc++];
                if (order_[target] == kUnvisited) {
                    // Entering may reallocate frames_ and invalidate `frame`, so the loop fetches
                    // it again before further use.
                    enter(target);
                } else if (on_stack_[target]) {
                    // Only targets still on the stack count: a closed component cannot reach back
                    // to this node.
                    low_[frame.node] = std::min(low_[frame.node], order_[target]);
                }
                continue;
            }
            const std::size_t node = frame.node;
            frames_.pop_back();
            if (!frames_.empty()) {
                const std::size_t parent = frames_.back().node;
                low_[parent] = std::min(low_[parent], low_[node]);
            }
            // With arcs 0 to 1, 1 to 2 and 2 to 1, node 2 gets low 1, node 1 keeps 1 and closes
            // {1, 2}, then node 0 closes alone and is dropped.
            if (low_[node] == order_[node]) {
                close_component(node);
            }
        }
    }

    // Pops the component whose first explored node is `root`; keeps it when it is a cycle.
    void close_component(std::size_t root) {
        std::vector<std::size_t> members;
        std::size_t member = kUnvisited;
        do {
            member = component_stack_.back();
            component_stack_.pop_back();
            on_stack_[member] = false;
            members.push_back(member);
        } while (member != root);
        if (members.size() > 1) {
            std::sort(members.begin(), members.end());
            found_.push_back(std::move(members));
        }
    }

    const Adjacency& arcs_;
    std::vector<std::size_t> order_;
    std::vector<std::size_t> low_;
    std::vector<bool> on_stack_;
    std::vector<std::size_t> component_stack_;
    std::vector<Frame> frames_;
    std::size_t next_order_ = 0;
    std::vector<std::vector<std::size_t>> found_;
};

}  // namespace

std::vector<std::vector<std::size_t>> cycles(const Adjacency& arcs) {
    return ComponentSearch(arcs).run();
}

}  // namespace tovra::memory::graph::detail
