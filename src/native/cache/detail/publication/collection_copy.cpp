/*
 * Builds the blob of a collection record by joining texts instead of encoding one large value. The
 * merge yields an ordered list of sources, each pointing at a stored contribution or at a
 * candidate's. Candidates' contributions are written to text first, then all the texts are lined
 * up in source order and appended between fixed opening and closing strings.
 */
#include "native/cache/detail/publication/collection_copy.hpp"

#include "native/cache/detail/publication/publication_merge.hpp"
#include "native/cache/detail/records/generation_records.hpp"
#include "native/cache/record_codec.hpp"
#include "platform/json/writer.hpp"

namespace tovra::native::cache::detail::publication {
namespace {

// Spells out by hand the payload that collection_blob otherwise builds with one_member, so both
// must change together to keep the bytes equal.
constexpr std::string_view kContributionsOpen = R"({"contributions":[)";
constexpr std::string_view kContributionsClose = "]}";
// The document around the payload: {"kind":"collection","payload":...,"schema_version":4}.
constexpr std::size_t kCollectionFrameBytes = 64;
// A contribution stands in the payload's list, in the payload's object.
constexpr std::size_t kContributionDepth = kMaximumPayloadDepth - 2;

}  // namespace

std::optional<std::string> copied_collection_blob(
    const std::vector<records::ContributionSpan>& prior,
    const std::unordered_set<std::string_view>& retained_paths,
    std::vector<NativePublicationCandidate>& candidates, std::uint64_t maximum_decoded_bytes) {
    std::vector<std::optional<std::string_view>> prior_paths;
    prior_paths.reserve(prior.size());
    for (const records::ContributionSpan& span : prior) {
        prior_paths.emplace_back(span.path);
    }
    const auto sources = contribution_sources(prior_paths, retained_paths, candidates);
    // Each contribution's text: the candidates' written here, the others where they lie.
    std::vector<std::string> written;
    std::vector<std::string_view> texts;
    texts.reserve(sources.size());
    // Counts one comma per contribution, one more than is written unless the list is empty: three
    // contributions count 3 but need 2.
    std::size_t bytes = kContributionsOpen.size() + kContributionsClose.size() + sources.size();
    for (const ContributionSource& source : sources) {
        if (source.candidate) {
            // The contribution must be set by now; encode_results fills it from the file payload.
            CanonicalValue& contribution = *candidates[source.position].contribution;
            sort_objects(contribution);
            std::string text;
            if (!platform::json::write_value(contribution, text, kContributionDepth)) {
                return std::nullopt;
            }
            written.push_back(std::move(text));
        }
    }
    // Views are taken only now that `written` has stopped growing, since a reallocation could
    // leave earlier ones dangling. This pass visits the sources in the same order, so the counter
    // meets each candidate's own text.
    std::size_t next_written = 0;
    for (const ContributionSource& source : sources) {
        texts.push_back(source.candidate ? std::string_view(written[next_written++])
                                         : prior[source.position].text);
        bytes += texts.back().size();
    }
    auto blob = encode_written_payload(
        records::kCollectionKind,
        [&](std::string& out) {
            out += kContributionsOpen;
            for (std::size_t i = 0; i < texts.size(); ++i) {
                if (i > 0) {
                    out += ',';
                }
                out += texts[i];
            }
            out += kContributionsClose;
            return true;
        },
        bytes + kCollectionFrameBytes, maximum_decoded_bytes);
    if (!blob) {
        return std::nullopt;
    }
    return std::move(blob).value();
}

}  // namespace tovra::native::cache::detail::publication
