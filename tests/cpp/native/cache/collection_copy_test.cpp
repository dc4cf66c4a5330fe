// A publication copies the contributions it keeps from the stored collection's document: the new
// collection record is byte for byte the one that reading them as values and writing them again
// gives, and the copy is taken only for a collection this process found valid.

#include "native/cache/detail/publication/collection_copy.hpp"

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "native/cache/detail/publication/publication.hpp"
#include "native/cache/detail/publication/publication_merge.hpp"
#include "native/cache/detail/records/collection_spans.hpp"
#include "native/cache/detail/records/document.hpp"
#include "native/cache/detail/records/generation_records.hpp"
#include "native/cache/detail/records/publication_candidate.hpp"
#include "native/cache/detail/records/verified_blobs.hpp"
#include "native/cache/record_codec.hpp"
#include "json_values.hpp"
#include "platform/json/writer.hpp"

namespace tovra::native::cache::detail::publication {
namespace {

using test_support::json;

// The largest 64-bit value, so that no record meets the size limit except where a test sets one.
constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();
// Stands in the stored metadata, in the stored index and in the publication request alike, so the
// stored generation counts as belonging to the same global state as the new one.
const std::string kCurrentGlobal(64, '1');
const std::string kFileSource(64, '2');

// The result includes the surrounding quotes and any escapes, so callers paste it into JSON as it
// is.
std::string quoted(const std::string& text) {
    std::string out;
    EXPECT_TRUE(platform::json::write_string(text, out));
    return out;
}

// A valid contribution of the path, one fault with the message, its members in the given order
// (sorted unless `unsorted`).
std::string contribution_json(const std::string& path, const std::string& message,
                              bool unsorted = false) {
    // The fault repeats the path of its contribution, and its members stand in name order in both
    // layouts; only the outer members change places.
    const std::string fault = R"({"code":"TFA001","column":null,"line":2,"message":)" +
                              quoted(message) + R"(,"path":)" + quoted(path) +
                              R"(,"remediation":null})";
    // Same members and values as the sorted form below, so any difference in the final bytes would
    // come from the order of the input alone.
    if (unsorted) {
        return R"({"path":)" + quoted(path) + R"(,"warnings":[],"faults":[)" + fault +
               R"(],"threshold_override_uses":[],"applied_exception_keys":[]})";
    }
    return R"({"applied_exception_keys":[],"faults":[)" + fault + R"(],"path":)" + quoted(path) +
           R"(,"threshold_override_uses":[],"warnings":[]})";
}

// Sorting concerns the members of objects; the contributions stay in the order given, so callers
// list them ascending by path.
CanonicalValue contributions_payload(const std::vector<std::string>& contributions) {
    std::string list;
    for (const std::string& contribution : contributions) {
        list += (list.empty() ? "" : ",") + contribution;
    }
    return sorted_objects(json(R"({"contributions":[)" + list + "]}"));
}

// The document is the plain text of a record, as opposed to the encoded blob that is stored. Spans
// are taken from it and the size limit is measured on it.
std::string document_of(const CanonicalValue& payload) {
    std::string document;
    EXPECT_TRUE(records::write_document(records::kCollectionKind, payload, document));
    return document;
}

// A collection record as the store hands it over when it is read as its document.
DecodedRecord as_document(const std::string& blob, std::string document) {
    // The record receives both the text and the shared pointer that owns it, so the text lives as
    // long as the record does. The value stays empty, and the digest is that of the blob, not of
    // the document.
    auto bytes = std::make_shared<const std::string>(std::move(document));
    return DecodedRecord{std::string(records::kCollectionKind), hex_digest(blob), CanonicalValue(),
                         *bytes, bytes};
}

struct Prior {
    std::string path;
    std::string message;
};

// A missing message stands for a file that was evaluated but brought no contribution, which
// differs from a contribution with an empty message.
struct Evaluated {
    std::string path;
    std::optional<std::string> message;  // no contribution without one
};

// Candidates keep the order of the list, unsorted and with duplicates, so that the code under test
// has to put them in order and choose between equal paths.
std::vector<NativePublicationCandidate> evaluated_files(const std::vector<Evaluated>& files) {
    std::vector<NativePublicationCandidate> made;
    for (const Evaluated& file : files) {
        made.push_back(NativePublicationCandidate{file.path, kFileSource, {}, CanonicalValue(),
                                                  std::nullopt});
        if (file.message) {
            // Members out of order, as a payload may hold them.
            made.back().contribution = json(contribution_json(file.path, *file.message, true));
        }
    }
    return made;
}

// Takes two routes from the same stored collection: one merges values and encodes them, the other
// copies spans of the document. The merged route serves as the reference, and the encoded blobs
// must be equal.
TEST(CollectionCopy, SameBytesAsWritingTheMergedValues) {
    struct Case {
        const char* name;
        std::vector<Prior> prior;  // ascending by path
        std::vector<std::string> retained;
        std::vector<Evaluated> evaluated;
    };
    // In the first case a.py and c.py are retained, b.py is replaced, and e.py and 0.py are new.
    // The result holds 0.py, a.py, b.py, c.py and e.py; d.py is neither retained nor evaluated and
    // goes.
    const std::vector<Case> cases = {
        {"retained, replaced, dropped and new paths",
         {{"a.py", "kept"}, {"b.py", "old b"}, {"c.py", "kept too"}, {"d.py", "dropped"}},
         {"a.py", "c.py"},
         {{"e.py", "new e"}, {"b.py", "new b"}, {"0.py", "new first"}}},
        {"paths that need escapes, in byte order",
         {{"Z.py", "upper"},
          {"c\x01.py", "control"},
          {"q\"uote.py", "quote"},
          {"z.py", "lower"},
          {"\xc3\xa9t\xc3\xa9.py", "latin"},
          {"\xf0\x9f\x98\x80.py", "astral"}},
         {"Z.py", "c\x01.py", "q\"uote.py", "\xc3\xa9t\xc3\xa9.py", "\xf0\x9f\x98\x80.py"},
         {{"back\\slash.py", "backslash"}, {"\xc3\xa9/x.py", "below"}, {"z.py", "\xe2\x82\xac"}}},
        {"a retained path evaluated without a contribution keeps its own",
         {{"a.py", "kept"}, {"b.py", "kept too"}},
         {"a.py", "b.py"},
         {{"a.py", std::nullopt}}},
        {"an empty prior collection", {}, {}, {{"b.py", "b"}, {"a.py", "a"}}},
        {"nothing at all", {}, {}, {}},
        {"one path evaluated twice: the later one", {}, {}, {{"a.py", "first"}, {"a.py", "later"}}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> prior;
        for (const Prior& file : c.prior) {
            prior.push_back(contribution_json(file.path, file.message));
        }
        const CanonicalValue stored = contributions_payload(prior);
        // The set holds views into the strings of the case, which outlive it.
        const std::unordered_set<std::string_view> retained(c.retained.begin(), c.retained.end());

        // Read as values, merged and written again.
        CanonicalValue values = stored;
        // The list is moved out of a copy, because the stored payload is needed again below to
        // write the document for the other route.
        auto merged = merged_contributions(std::move(*values.members()->front().second.items()),
                                           retained, evaluated_files(c.evaluated));
        CanonicalValue::Object members;
        members.emplace_back("contributions", CanonicalValue::list(std::move(merged)));
        const CanonicalValue payload = CanonicalValue::object(std::move(members));
        const auto written = encode_canonical_record(records::kCollectionKind, payload, kNoLimit);
        ASSERT_TRUE(written) << c.name;

        // Copied from the stored document.
        const std::string document = document_of(stored);
        // The document is a named local because the spans refer to its text and are used until the
        // end of the loop body.
        const auto spans = records::contribution_spans(document);
        ASSERT_TRUE(spans) << c.name;
        auto candidates = evaluated_files(c.evaluated);
        const auto copied = copied_collection_blob(*spans, retained, candidates, kNoLimit);
        ASSERT_TRUE(copied) << c.name;
        EXPECT_EQ(*copied, *written) << c.name;

        // The size limit applies to the document written, as it does to any record.
        const std::size_t size = document_of(sorted_objects(payload)).size();
        auto again = evaluated_files(c.evaluated);
        EXPECT_TRUE(copied_collection_blob(*spans, retained, again, size)) << c.name;
        EXPECT_FALSE(copied_collection_blob(*spans, retained, again, size - 1)) << c.name;
    }
}

// A stored generation of a few files whose collection is given, and a publication that keeps
// some of its files and evaluates others.
struct EditedGeneration {
    // The files the stored index lists. A file found here but neither retained nor evaluated is
    // dropped by the publication.
    std::vector<NativeIndexEntry> stored_entries;
    std::vector<NativeIndexEntry> retained;
    std::vector<std::string> evaluations;  // JSON texts
};

// The digit fills the first fingerprint and the next two digits the others, so '3' gives runs of
// 3, 4 and 5. The same path and digit give an equal entry, which is how a retained entry matches
// its stored one. Digits above '7' would leave the range of decimal digits.
NativeIndexEntry stored_entry(const std::string& path, char digit) {
    return NativeIndexEntry{path, std::string(64, digit), std::string(64, digit + 1),
                            std::string(64, digit + 2)};
}

// An evaluation carries the members of the contribution at its own top level, beside the
// dependencies and the source fingerprint, so they are copied over one by one instead of being
// nested.
std::string evaluation_json(const std::string& path, const std::string& message) {
    const CanonicalValue contribution = json(contribution_json(path, message));
    std::string text = R"({"dependencies":[],"source_fingerprint":")" + kFileSource + "\"";
    for (const auto& [name, value] : *contribution.members()) {
        text += "," + quoted(name) + ":" + test_support::text_of(value);
    }
    return text + "}";
}

// Records are found by position: metadata, index, dependencies, collection, then one for each
// retained entry. Changing the order of the pushes would hand the publication the wrong record in
// each place.
std::vector<std::optional<DecodedRecord>> stored_records(const EditedGeneration& generation,
                                                         const std::string& collection_fingerprint,
                                                         std::optional<DecodedRecord> collection) {
    std::string entries;
    for (const NativeIndexEntry& entry : generation.stored_entries) {
        entries += (entries.empty() ? "" : ",") + test_support::text_of(index_entry_value(entry));
    }
    std::vector<std::optional<DecodedRecord>> records;
    records.push_back(DecodedRecord{std::string(records::kMetadataKind), std::string(64, 'e'),
                                    json(R"({"global_fingerprint":")" + kCurrentGlobal + "\"}")});
    // The index names its collection by the fingerprint passed in, not by the one of the record
    // passed in. That lets a test make the two disagree.
    records.push_back(DecodedRecord{
        std::string(records::kIndexKind), std::string(64, 'f'),
        json(R"({"collection_fingerprint":")" + collection_fingerprint +
             R"(","dependencies_fingerprint":null,"entries":[)" + entries +
             R"(],"global_fingerprint":")" + kCurrentGlobal + "\"}")});
    records.push_back(std::nullopt);  // no dependencies
    records.push_back(std::move(collection));
    // Adds an empty slot for each retained entry, so the number of records still fits the request.
    records.resize(records.size() + generation.retained.size());  // results, not consulted
    return records;
}

// The mutation of the publication, or nothing when it aborts.
std::optional<CacheMutation> published(const EditedGeneration& generation,
                                       const std::string& collection_fingerprint,
                                       std::optional<DecodedRecord> collection) {
    PublicationRequest request;
    request.global_fingerprint = kCurrentGlobal;
    request.retained_entries = generation.retained;
    request.maximum_decoded_bytes = kNoLimit;
    request.keep_all_observations = true;
    for (const std::string& evaluation : generation.evaluations) {
        auto candidate = records::prepare_publication_candidate(json(evaluation));
        EXPECT_TRUE(candidate) << evaluation;
        request.candidates.push_back(std::move(*candidate));
    }
    // Encoded only after every candidate is in the request, since the results are made from it.
    auto results = encode_results(request);
    return build_mutation(stored_records(generation, collection_fingerprint, std::move(collection)),
                          request, std::move(results));
}

// Gives the bytes written under the collection key, or an empty string when there is no such
// write. A missing mutation also fails the test.
std::string collection_written(const std::optional<CacheMutation>& mutation) {
    EXPECT_TRUE(mutation);
    if (mutation) {
        for (const EncodedWrite& write : mutation->writes) {
            if (write.key == records::kCollectionKey) {
                return write.data;
            }
        }
    }
    return {};
}

// Compares the writes in order, so the same writes in another order count as a difference. A
// failed ASSERT leaves only this helper, and the calling test goes on.
void expect_same_mutation(const std::optional<CacheMutation>& left,
                          const std::optional<CacheMutation>& right) {
    // Both must exist before they are dereferenced below; two aborted publications do not count as
    // equal.
    ASSERT_TRUE(left && right);
    ASSERT_EQ(left->writes.size(), right->writes.size());
    for (std::size_t i = 0; i < left->writes.size(); ++i) {
        EXPECT_EQ(left->writes[i].key, right->writes[i].key);
        EXPECT_EQ(left->writes[i].data, right->writes[i].data) << left->writes[i].key;
        EXPECT_EQ(left->writes[i].insert_only, right->writes[i].insert_only);
    }
    EXPECT_EQ(left->retained_keys, right->retained_keys);
    EXPECT_EQ(left->deleted_keys, right->deleted_keys);
}

// The blob of a stored collection, its document noted as verified by this process.
struct StoredCollection {
    std::string blob;
    std::string document;
    // The digest of the blob, under which the verdicts on this collection are noted.
    std::string fingerprint;
};

StoredCollection verified_collection(const std::vector<std::string>& contributions) {
    const CanonicalValue payload = contributions_payload(contributions);
    StoredCollection stored{*encode_canonical_record(records::kCollectionKind, payload, kNoLimit),
                            document_of(payload), ""};
    // Set after the blob exists, as it is computed from it.
    stored.fingerprint = hex_digest(stored.blob);
    // Notes the blob as verified, which is a separate verdict from validated: the tests below
    // still find the collection unvalidated until it has been read as values or noted by hand.
    records::note_verified(stored.fingerprint, records::kCollectionKind, stored.document.size());
    return stored;
}

TEST(CollectionCopy, PublicationCopiesAValidatedCollection) {
    // Four files are stored; a.py and the accented path are retained, b.py is evaluated again and
    // e.py is new. The new collection covers those four paths, and d.py is gone.
    const EditedGeneration generation{
        {stored_entry("a.py", '3'), stored_entry("b.py", '4'), stored_entry("c\xc3\xa9.py", '5'),
         stored_entry("d.py", '6')},
        {stored_entry("a.py", '3'), stored_entry("c\xc3\xa9.py", '5')},
        {evaluation_json("b.py", "b changed"), evaluation_json("e.py", "e added")}};
    const StoredCollection stored = verified_collection(
        {contribution_json("a.py", "a"), contribution_json("b.py", "b"),
         contribution_json("c\xc3\xa9.py", "c"), contribution_json("d.py", "d")});

    // Read as values: the way of a collection this process has not verified.
    auto values = decode_record(stored.blob, records::kCollectionKind, kNoLimit);
    ASSERT_TRUE(values);
    const auto from_values = published(generation, stored.fingerprint, std::move(values));
    // Reading it validated it: now its document is copied, to the same bytes.
    ASSERT_TRUE(records::is_validated(stored.fingerprint, records::kCollectionKind));
    const auto copied =
        published(generation, stored.fingerprint, as_document(stored.blob, stored.document));
    expect_same_mutation(from_values, copied);

    // A collection the index does not name keeps nothing, either way.
    const std::string other(64, '9');
    const auto unnamed_values = published(
        generation, other, decode_record(stored.blob, records::kCollectionKind, kNoLimit));
    const auto unnamed_copy =
        published(generation, other, as_document(stored.blob, stored.document));
    expect_same_mutation(unnamed_values, unnamed_copy);
    // Shows that the mismatch really changes the result; otherwise the equality above could hold
    // with the retained contributions still present.
    EXPECT_NE(collection_written(unnamed_copy), collection_written(copied));
}

TEST(CollectionCopy, OnlyAValidatedCollectionIsCopied) {
    // b.py's contribution lists nothing: the collection is invalid, and reading it as values
    // keeps none of it. A copy would keep it; only the verdict of this process allows one.
    const EditedGeneration generation{{stored_entry("a.py", '3'), stored_entry("b.py", '4')},
                                      {stored_entry("a.py", '3'), stored_entry("b.py", '4')},
                                      {evaluation_json("c.py", "c added")}};
    // Verdicts outlast a test, being noted for the process under the fingerprint. These
    // contributions differ from those of the test above, so the digest differs and no verdict
    // carries over.
    const StoredCollection invalid = verified_collection(
        {contribution_json("a.py", "a"),
         R"({"applied_exception_keys":[],"faults":[],"path":"b.py","threshold_override_uses":[],)"
         R"("warnings":[]})"});
    const auto from_values =
        published(generation, invalid.fingerprint,
                  decode_record(invalid.blob, records::kCollectionKind, kNoLimit));
    // Reading an invalid collection must leave no validated verdict, or the next publication would
    // copy it.
    ASSERT_FALSE(records::is_validated(invalid.fingerprint, records::kCollectionKind));
    const auto unvalidated =
        published(generation, invalid.fingerprint, as_document(invalid.blob, invalid.document));
    expect_same_mutation(from_values, unvalidated);

    // The verdict is set by hand against the facts, to show that it alone decides. It has to come
    // after the unvalidated publication, since it stays in force from here on.
    records::note_validated(invalid.fingerprint, records::kCollectionKind);
    const auto trusted =
        published(generation, invalid.fingerprint, as_document(invalid.blob, invalid.document));
    // The document is now copied with b.py's empty contribution in it, while reading as values
    // kept none of the stored ones, so the two collections differ.
    EXPECT_NE(collection_written(trusted), collection_written(from_values));
}

}  // namespace
}  // namespace tovra::native::cache::detail::publication
