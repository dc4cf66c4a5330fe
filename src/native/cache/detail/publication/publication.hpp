#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/cache/models.hpp"

namespace tovra::native::cache::detail::publication {

// A publication as one read-modify-write of the record store: what it reads, and the mutation it
// builds from what it read (or nothing when the stored generation does not allow it).

// A write that inserts or replaces the record.
EncodedWrite encoded_write(std::string_view key, std::string_view kind, std::string data);

// Whether the publication reads the dependencies and collection records: only when it keeps
// files or all stored observations.
bool reads_stored_findings(const PublicationRequest& request);

// In this order: metadata and index; the dependencies and collection records when
// reads_stored_findings (the collection as its document when this process verified it before);
// then the result record of every retained entry. Nothing when a retained
// entry's result fingerprint is not a fingerprint: no stored entry can be equal to it.
std::optional<std::vector<RecordRead>> publication_reads(const PublicationRequest& request);

// The result record of one candidate, encoded before the store is opened: its blob, the record
// fingerprint (of the blob) and the result fingerprint (under the request's global fingerprint).
struct EncodedResult {
    std::string blob;
    std::string record_fingerprint;
    std::string result_fingerprint;
};

// The result record of every candidate, in order, encoded side by side on the worker pool (each
// payload's objects sorted in place first); nothing for a candidate whose record does not encode
// within the size limit. Each candidate whose record encodes gets its contribution, made from its
// payload (taken).
std::vector<std::optional<EncodedResult>> encode_results(PublicationRequest& request);

// The mutation that stores the new generation, given the records of publication_reads in their
// order and the candidates' encoded results; the candidates' contributions are moved into the
// collection. Nothing (the publication aborts) when:
// - an expected index fingerprint is given and the stored index is not that record of a current
//   generation, or retained entries are given and no generation is stored;
// - a retained entry differs from the stored entry of its path, or its path is not stored;
// - unless all observations are kept: the stored observations disagree among themselves, or a
//   retained file's result record is missing or invalid;
// - two observations of one key disagree, a record does not encode within the size limit, or
//   two files of the new generation share a path.
std::optional<CacheMutation> build_mutation(std::vector<std::optional<DecodedRecord>> records,
                                            PublicationRequest& request,
                                            std::vector<std::optional<EncodedResult>> results);

}  // namespace tovra::native::cache::detail::publication
