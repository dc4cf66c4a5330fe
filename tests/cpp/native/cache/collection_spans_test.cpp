// The contributions of a collection document found where they lie in its text, and every other
// text refused without reading outside it.

#include "native/cache/detail/records/collection_spans.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tovra::native::cache::detail::records {
namespace {

// Splices `contributions` in verbatim, so a caller can pass a valid list, a broken one or nothing
// at all. The names ascend at each level (kind, payload, schema_version); names out of order are
// refused further down, so keep this order when editing the template.
std::string collection_document(const std::string& contributions) {
    return R"({"kind":"collection","payload":{"contributions":[)" + contributions +
           R"(]},"schema_version":4})";
}

// A contribution of one fault, its path spelled (escaped) as `path`.
std::string contribution_text(const std::string& path) {
    // The message would mislead a scanner that merely counts brackets: it holds escaped quotes, a
    // `]}` that closes nothing and, at its end, an escaped backslash right before the closing
    // quote. Misread one of them and the contribution seems to end in the wrong place. The path is
    // written twice in the same spelling, once inside the fault and once at the top level.
    return R"({"applied_exception_keys":[],"faults":[{"code":"TFA001","column":null,"line":3,)"
           R"("message":"a \"quoted\" ]} text \\","path":")" +
           path + R"(","remediation":null}],"path":")" + path +
           R"(","threshold_override_uses":[],"warnings":[]})";
}

TEST(ContributionSpans, TextsAndDecodedPaths) {
    struct Case {
        const char* spelled;
        std::string path;
    };
    // `spelled` goes into the document as it stands, and `path` is what decoding must make of it.
    // The last row is a surrogate pair: 0x10000 + (0x3d << 10) + 0x200 gives 0x1f600, which is f0
    // 9f 98 80 in UTF-8. The paths are not in ascending order, and contribution_spans accepts the
    // list all the same.
    const std::vector<Case> cases = {
        {"a.py", "a.py"},
        {R"(\u00e9t\u00e9.py)", "\xc3\xa9t\xc3\xa9.py"},
        {R"(q\"uote.py)", "q\"uote.py"},
        {R"(back\\slash.py)", "back\\slash.py"},
        {R"(c\u0001\n.py)", "c\x01\n.py"},
        {R"(\ud83d\ude00.py)", "\xf0\x9f\x98\x80.py"},
    };
    std::string list;
    for (const Case& c : cases) {
        list += (list.empty() ? "" : ",") + contribution_text(c.spelled);
    }
    // The spans' texts point into this string, so it has to outlive them; a temporary would leave
    // them dangling.
    const std::string document = collection_document(list);
    const auto spans = contribution_spans(document);
    ASSERT_TRUE(spans);
    ASSERT_EQ(spans->size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ((*spans)[i].path, cases[i].path) << cases[i].spelled;
        EXPECT_EQ((*spans)[i].text, contribution_text(cases[i].spelled));
    }

    const auto none = contribution_spans(collection_document(""));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST(ContributionSpans, RefusesWhatIsNotSuchADocument) {
    const std::string good = contribution_text("a.py");
    struct Case {
        const char* name;
        std::string document;
    };
    // In the unterminated cases the frame's own characters follow the splice. After `a.py\"` the
    // quote is escaped, so the text runs on through `]},` up to the quote that should open
    // schema_version.
    const std::vector<Case> cases = {
        {"another kind", R"({"kind":"index","payload":{"contributions":[]},"schema_version":4})"},
        {"bytes after the end", collection_document(good) + " "},
        {"another payload member", R"({"kind":"collection","payload":{"contributions":[)" + good +
                                       R"(],"z":[]},"schema_version":4})"},
        {"no path", collection_document(R"({"faults":[{"a":1}]})")},
        {"a path that is no text", collection_document(R"({"faults":[],"path":1})")},
        {"a path only deeper down", collection_document(R"({"faults":[{"path":"a.py"}]})")},
        {"names out of order", collection_document(R"({"path":"a.py","faults":[]})")},
        {"names out of order deeper down",
         collection_document(R"({"faults":[{"line":1,"code":"TFA001"}],"path":"a.py"})")},
        {"a repeated name", collection_document(R"({"path":"a.py","path":"b.py"})")},
        {"an escaped name", collection_document(R"({"p\u0061th":"a.py"})")},
        {"a path that does not decode", collection_document(R"({"path":"\ud800.py"})")},
        {"a path with a broken escape", collection_document(R"({"path":"\x.py"})")},
        {"a list that is not a contribution", collection_document(R"([{"path":"a.py"}])")},
        {"a text that is not a contribution", collection_document(R"("a.py")")},
        {"a number", collection_document("1")},
        {"a trailing comma", collection_document(good + ",")},
        {"a leading comma", collection_document("," + good)},
        {"no comma", collection_document(good + good)},
        {"an unclosed object", collection_document(R"({"path":"a.py")")},
        {"mismatched brackets", collection_document(R"({"faults":[},"path":"a.py"])")},
        {"a closing bracket first", collection_document(R"(}{"path":"a.py"})")},
        {"a name inside a list", collection_document(R"({"faults":["x":1],"path":"a.py"})")},
        {"an unterminated text", collection_document(R"({"path":"a.py})")},
        {"a text ending in a backslash", collection_document(R"({"path":"a.py\")")},
        {"too deep", collection_document(R"({"a":)" + std::string(40, '[') +
                                         std::string(40, ']') + R"(,"path":"a.py"})")},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(contribution_spans(c.document)) << c.name;
    }
}

TEST(ContributionSpans, DamagedDocumentsNeverCrash) {
    const std::string document =
        collection_document(contribution_text("a.py") + "," + contribution_text(R"(b\u00e9.py)"));
    ASSERT_TRUE(contribution_spans(document));
    // Every shorter document: truncation anywhere is refused.
    for (std::size_t size = 0; size < document.size(); ++size) {
        EXPECT_FALSE(contribution_spans(std::string_view(document).substr(0, size))) << size;
    }
    // Every byte replaced by each structural character: refused or read, never outside the text
    // (each copy is a string of its own, so a read beyond it is a fault under the sanitizers).
    for (std::size_t at = 0; at < document.size(); ++at) {
        // The length 9 is given because the literal's last listed character is a NUL, which a view
        // built from the pointer alone would leave out.
        for (const char c : std::string_view("{}[]\",:\\\0", 9)) {
            std::string damaged = document;
            damaged[at] = c;
            const auto spans = contribution_spans(damaged);
            // Acceptance is no failure here: the new byte may equal the old one, or land inside
            // the message, where `[` or `,` is ordinary text and the document stays valid. What
            // matters is that the spans returned lie within the damaged copy.
            if (spans) {
                for (const ContributionSpan& span : *spans) {
                    EXPECT_GE(span.text.data(), damaged.data());
                    EXPECT_LE(span.text.data() + span.text.size(), damaged.data() + damaged.size());
                }
            }
        }
    }
}

}  // namespace
}  // namespace tovra::native::cache::detail::records
