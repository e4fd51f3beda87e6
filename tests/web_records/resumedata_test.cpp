/*
 * Tests the repair of archived URL requests and of the resume data that carries them. Helpers
 * build keyed archives and resume dictionaries with libplist and feed them to
 * getCorrectRequestDataWithData, getCorrectResumeDataWithData, decodeRequestWithData and
 * getResumeDictionaryWithData. The output is parsed back to check key numbering, output formats
 * and which entries survive. A hand-written binary writer produces lists libplist will not write,
 * such as shared references, cycles and extreme nesting, to show those inputs are refused. Fake
 * session and task types record what downloadTaskWithCorrectResumeData gives the session and which
 * requests it puts back on the task.
 */
#include "correctedresumedata.h"

#include <QStringList>

#include <plist/plist.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

using namespace correctedresumedata;

namespace {

// Keys the repair renames: obj_0, obj_1 and onward move, in order, to the lowest free "$n" keys,
// and kProps follows them; the cases in NumberingStartsAtTheFirstMissingKey trace which ones move
// and where.
const char* const kLong0 = "__nsurlrequest_proto_prop_obj_0";
const char* const kLong1 = "__nsurlrequest_proto_prop_obj_1";
const char* const kLong2 = "__nsurlrequest_proto_prop_obj_2";
const char* const kProps = "__nsurlrequest_proto_props";

// Hands node to a Plist whose deleter calls plist_free and skips a null node, so a failed parse
// yields an empty Plist that tests can check with ASSERT_TRUE.
Plist own(plist_t node) {
    return Plist(node, [](void* p) {
        if (p) plist_free(static_cast<plist_t>(p));
    });
}

// The conversion's result is not checked: if nothing is written, out stays null and length zero,
// giving an empty array. The buffer libplist allocated is released with free once copied.
QByteArray toBytes(plist_t node, bool binary) {
    char* out = nullptr;
    uint32_t length = 0;
    if (binary)
        plist_to_bin(node, &out, &length);
    else
        plist_to_xml(node, &out, &length);
    QByteArray bytes(out, int(length));
    free(out);
    return bytes;
}

// plist_from_memory detects binary or XML itself; on failure node stays null and the returned
// Plist is empty.
Plist parse(const QByteArray& bytes) {
    plist_t node = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &node);
    return own(node);
}

QString stringOf(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_STRING) return "<none>";
    char* s = nullptr;
    plist_get_string_val(node, &s);
    QString v = QString::fromUtf8(s);
    free(s);
    return v;
}

// Sorted so expectations can be written in one fixed order: "$0" comes before "$class" because '0'
// < 'c', and "$class" before "__nsurl…" before "link" because '$' < '_' < 'l'.
QStringList keysOf(plist_t dict) {
    QStringList keys;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(dict, &it);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(dict, it, &key, &value);
        // The iterator marks the end by leaving value null; each key is a copy that is freed here,
        // round by round.
        if (!value) break;
        keys << QString::fromUtf8(key);
        free(key);
    }
    free(it);
    keys.sort();
    return keys;
}

// Class description of a keyed archive: $classname plus the $classes chain ending in NSObject.
plist_t classDict(const char* name) {
    plist_t cls = plist_new_dict();
    plist_dict_set_item(cls, "$classname", plist_new_string(name));
    plist_t classes = plist_new_array();
    plist_array_append_item(classes, plist_new_string(name));
    plist_array_append_item(classes, plist_new_string("NSObject"));
    plist_dict_set_item(cls, "$classes", classes);
    return cls;
}

// An archived URL request. props gets its property keys, each holding a string naming the key, so moved values
// can be traced; the URL object sits behind the first property.
QByteArray archivedRequest(const std::vector<const char*>& keys, bool literalRoot = true, bool binary = true,
                           const char* url = "https://dl.example.com/pkg_1.zip") {
    // The $objects built below are, by index: 0 "$null", 1 the request properties, 2 their class,
    // 3 the NSURL object, 4 NSURL's class, 5 the URL string. Every UID in the archive names one of
    // these indices.
    plist_t archive = plist_new_dict();
    plist_dict_set_item(archive, "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_dict_set_item(archive, "$version", plist_new_uint(100000));
    plist_t top = plist_new_dict();
    // With literalRoot the top key is the long name that the repair turns into "root"; false
    // writes "root" already.
    plist_dict_set_item(top, literalRoot ? "NSKeyedArchiveRootObjectKey" : "root", plist_new_uid(1));
    plist_dict_set_item(archive, "$top", top);
    plist_t objects = plist_new_array();
    plist_array_append_item(objects, plist_new_string("$null"));
    plist_t props = plist_new_dict();
    plist_dict_set_item(props, "$class", plist_new_uid(2));
    plist_dict_set_item(props, "link", plist_new_uid(3));
    for (const char* key : keys)
        plist_dict_set_item(props, key, plist_new_string(key));
    plist_array_append_item(objects, props);
    plist_array_append_item(objects, classDict("NSMutableURLRequest"));
    plist_t nsurl = plist_new_dict();
    plist_dict_set_item(nsurl, "$class", plist_new_uid(4));
    // NS.base names index 0, the "$null" object, and NS.relative names index 5, the URL text.
    plist_dict_set_item(nsurl, "NS.base", plist_new_uid(0));
    plist_dict_set_item(nsurl, "NS.relative", plist_new_uid(5));
    plist_array_append_item(objects, nsurl);
    plist_array_append_item(objects, classDict("NSURL"));
    plist_array_append_item(objects, plist_new_string(url));
    plist_dict_set_item(archive, "$objects", objects);
    const QByteArray bytes = toBytes(archive, binary);
    plist_free(archive);
    return bytes;
}

// Resume dictionary in the shape the repair reads: a download URL, a byte count and, when given,
// the current and original request archives as data entries. XML by default; one test passes true
// to show the output is XML regardless.
QByteArray resumeData(const std::optional<QByteArray>& current, const std::optional<QByteArray>& original,
                      bool binary = false) {
    plist_t resume = plist_new_dict();
    plist_dict_set_item(resume, "NSURLSessionDownloadURL", plist_new_string("https://dl.example.com/pkg_1.zip"));
    plist_dict_set_item(resume, "NSURLSessionResumeBytesReceived", plist_new_uint(123456));
    if (current)
        plist_dict_set_item(resume, kResumeCurrentRequestKey, plist_new_data(current->constData(), current->size()));
    if (original)
        plist_dict_set_item(resume, kResumeOriginalRequestKey, plist_new_data(original->constData(), original->size()));
    const QByteArray bytes = toBytes(resume, binary);
    plist_free(resume);
    return bytes;
}

// The request properties are $objects[1], the object the root UID names in every archive these
// tests build.
plist_t propsOf(plist_t archive) {
    return plist_array_get_item(plist_dict_get_item(archive, "$objects"), 1);
}

// Copies a data node's bytes into a QByteArray and frees libplist's buffer.
QByteArray dataOf(plist_t node) {
    char* bytes = nullptr;
    uint64_t length = 0;
    plist_get_data_val(node, &bytes, &length);
    QByteArray data(bytes, int(length));
    free(bytes);
    return data;
}

TEST(ResumeDataRepair, LongKeysMoveBehindTheNumberedOnes) {
    // $0 to $2 are taken, so the moved values start at $3: obj_0 goes to $3, obj_1 to $4 and the
    // props key to $5.
    const auto repaired = getCorrectRequestDataWithData(archivedRequest({"$0", "$1", "$2", kLong0, kLong1, kProps}));
    ASSERT_TRUE(repaired);
    // Repaired requests are binary lists; the resume test shows the same for a request that came
    // in as XML.
    EXPECT_EQ(plist_is_binary(repaired->constData(), uint32_t(repaired->size())), 1);
    Plist archive = parse(*repaired);
    plist_t props = propsOf(archive.get());
    EXPECT_EQ(keysOf(props), (QStringList{"$0", "$1", "$2", "$3", "$4", "$5", "$class", "link"}));
    EXPECT_EQ(stringOf(plist_dict_get_item(props, "$3")), kLong0);
    EXPECT_EQ(stringOf(plist_dict_get_item(props, "$4")), kLong1);
    EXPECT_EQ(stringOf(plist_dict_get_item(props, "$5")), kProps);
    plist_t top = plist_dict_get_item(archive.get(), "$top");
    // The long root key becomes "root", and its UID, 1, still names the properties object.
    EXPECT_EQ(keysOf(top), QStringList{"root"});
    uint64_t uid = 0;
    plist_get_uid_val(plist_dict_get_item(top, "root"), &uid);
    EXPECT_EQ(uid, 1u);
}

TEST(ResumeDataRepair, NumberingStartsAtTheFirstMissingKey) {
    struct Case {
        std::vector<const char*> keys;
        QStringList expected;
        std::vector<std::pair<const char*, const char*>> moved; // new key, old key
    };
    // Each case gives the keys written, the sorted keys expected and the value each new key must
    // hold. In the second, obj_0 fills $1, obj_1 is absent so obj_2 keeps its name, and the props
    // key takes the next number, $2.
    const Case cases[] = {
        {{kLong0}, {"$0", "$class", "link"}, {{"$0", kLong0}}},
        // Moving stops at the first missing long key; what follows stays where it was.
        {{"$0", kLong0, kLong2, kProps},
         {"$0", "$1", "$2", "$class", kLong2, "link"},
         {{"$1", kLong0}, {"$2", kProps}}},
        {{kProps}, {"$0", "$class", "link"}, {{"$0", kProps}}},
        // A gap below the moved values: nothing they would land on is taken.
        {{"$0", "$2", kLong0}, {"$0", "$1", "$2", "$class", "link"}, {{"$1", kLong0}}},
    };
    for (const Case& c : cases) {
        // XML input whose top key is already "root", so the repair neither needs the long root key
        // nor binary input.
        const auto repaired = getCorrectRequestDataWithData(archivedRequest(c.keys, false, false));
        ASSERT_TRUE(repaired);
        Plist archive = parse(*repaired);
        plist_t props = propsOf(archive.get());
        EXPECT_EQ(keysOf(props), c.expected);
        for (const auto& [to, from] : c.moved)
            EXPECT_EQ(stringOf(plist_dict_get_item(props, to)), from);
        plist_t top = plist_dict_get_item(archive.get(), "$top");
        EXPECT_EQ(keysOf(top), QStringList{"root"});
        EXPECT_EQ(plist_get_node_type(plist_dict_get_item(top, "root")), PLIST_UID) << "XML UIDs come out as UIDs";
        // $class, a UID inside the properties rather than in $top, must also keep its type through
        // the XML round trip.
        EXPECT_EQ(plist_get_node_type(plist_dict_get_item(props, "$class")), PLIST_UID);
    }
}

TEST(ResumeDataRepair, AGapThatAMovedValueWouldOverwriteGivesNoResult) {
    // obj_0 fills $1, then obj_1 would land on $2, which is taken; the repair gives no result
    // rather than overwrite it.
    EXPECT_FALSE(getCorrectRequestDataWithData(archivedRequest({"$0", "$2", kLong0, kLong1})));
    // Same with the props key as the second value to move: it would need $2.
    EXPECT_FALSE(getCorrectRequestDataWithData(archivedRequest({"$0", "$2", kLong0, kProps})));
    // Numbering starts at $0, the first missing key; obj_0 takes it and obj_1 would then overwrite
    // $1.
    EXPECT_FALSE(getCorrectRequestDataWithData(archivedRequest({"$1", kLong0, kLong1})));
}

TEST(ResumeDataRepair, ShapesWithoutAnswerAndArchivedData) {
    EXPECT_FALSE(getCorrectRequestDataWithData(QByteArray()));
    EXPECT_FALSE(getCorrectRequestDataWithData("no property list"));
    // Root not a dictionary, too few objects, second object not a dictionary.
    plist_t array = plist_new_array();
    EXPECT_FALSE(getCorrectRequestDataWithData(toBytes(array, true)));
    plist_t archive = plist_new_dict();
    plist_t objects = plist_new_array();
    plist_array_append_item(objects, plist_new_string("$null"));
    plist_dict_set_item(archive, "$objects", objects);
    EXPECT_FALSE(getCorrectRequestDataWithData(toBytes(archive, true)));
    plist_array_append_item(objects, plist_new_string("not a dictionary"));
    EXPECT_FALSE(getCorrectRequestDataWithData(toBytes(archive, true)));

    // An archive whose root is a data object comes back as it is, XML included.
    plist_array_set_item(objects, plist_new_data("\x01\x02", 2), 1);
    plist_t top = plist_new_dict();
    plist_dict_set_item(top, "root", plist_new_uid(1));
    plist_dict_set_item(archive, "$top", top);
    const QByteArray xml = toBytes(archive, false);
    // Compared byte for byte: the archive is not even converted to binary, as repaired requests
    // are.
    EXPECT_EQ(getCorrectRequestDataWithData(xml), xml);
    // Each container owns what was added to it, so freeing the two roots releases every node built
    // here.
    plist_free(array);
    plist_free(archive);
}

TEST(ResumeDataRepair, ResumeDataComesBackAsXmlWithBinaryRequests) {
    // The same already-numbered request in both formats; it needs no renaming, so only format
    // conversion is tested.
    const QByteArray numbered = archivedRequest({"$0", "$1"}, false, true);
    const QByteArray numberedXml = archivedRequest({"$0", "$1"}, false, false);
    // Resume data given as binary, with the binary request as current and the XML one as original.
    const auto repaired = getCorrectResumeDataWithData(resumeData(numbered, numberedXml, true));
    ASSERT_TRUE(repaired);
    EXPECT_EQ(plist_is_binary(repaired->constData(), uint32_t(repaired->size())), 0);
    EXPECT_TRUE(repaired->startsWith("<?xml"));
    Plist resume = parse(*repaired);
    ASSERT_TRUE(resume);
    for (const char* key : {kResumeCurrentRequestKey, kResumeOriginalRequestKey}) {
        const QByteArray request = dataOf(plist_dict_get_item(resume.get(), key));
        EXPECT_EQ(plist_is_binary(request.constData(), uint32_t(request.size())), 1) << key;
        // Both entries, including the one that came in as XML, hold the same content as the binary
        // input; comparing XML renderings ignores byte layout.
        EXPECT_EQ(toBytes(parse(request).get(), false), toBytes(parse(numbered).get(), false)) << "same content";
    }
    EXPECT_EQ(stringOf(plist_dict_get_item(resume.get(), "NSURLSessionDownloadURL")),
              "https://dl.example.com/pkg_1.zip");

    // With neither request entry the resume data is still accepted, and its other keys pass
    // through unchanged.
    const auto without = getCorrectResumeDataWithData(resumeData(std::nullopt, std::nullopt));
    ASSERT_TRUE(without);
    Plist bare = parse(*without);
    EXPECT_EQ(keysOf(bare.get()), (QStringList{"NSURLSessionDownloadURL", "NSURLSessionResumeBytesReceived"}));

    // An entry whose repair fails is removed; the other one stays.
    const auto mixed = getCorrectResumeDataWithData(resumeData(QByteArray("garbage"), archivedRequest({kLong0})));
    ASSERT_TRUE(mixed);
    Plist m = parse(*mixed);
    EXPECT_FALSE(plist_dict_get_item(m.get(), kResumeCurrentRequestKey));
    EXPECT_TRUE(plist_dict_get_item(m.get(), kResumeOriginalRequestKey));

    // Empty or unparsable resume data as a whole gives no result, unlike a single entry that
    // fails.
    EXPECT_FALSE(getCorrectResumeDataWithData(QByteArray()));
    EXPECT_FALSE(getCorrectResumeDataWithData("not a plist"));
    EXPECT_FALSE(getResumeDictionaryWithData(QByteArray()));
}

TEST(ResumeDataRepair, TruncatedDamagedAndOversizedInputsAreRefusedSafely) {
    const QByteArray request = archivedRequest({"$0", kLong0, kLong1, kProps});
    const QByteArray resume = resumeData(request, request, true);
    // Every prefix of the resume data and of the request is fed in; only the absence of crashes is
    // tested, so results are discarded.
    for (int n = 0; n < resume.size(); ++n) {
        const QByteArray cut = resume.left(n);
        (void)getCorrectResumeDataWithData(cut);
        (void)getCorrectRequestDataWithData(request.left(std::min(n, int(request.size()))));
    }
    // Seed 7 makes the damage, 300 rounds of three random byte overwrites each, the same on every
    // run.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        QByteArray damaged = request;
        for (int flips = 0; flips < 3; ++flips)
            damaged[int(random() % damaged.size())] = char(random() & 0xff);
        (void)getCorrectRequestDataWithData(damaged);
        (void)decodeRequestWithData(damaged);
    }
    // XML resume data padded with kMaxResumeDataSize spaces before its <dict> tag: the content is
    // unchanged but the size is past the limit, so both entry points must refuse it.
    QByteArray huge = resumeData(request, request, false);
    const QByteArray padding(kMaxResumeDataSize, ' ');
    huge.insert(huge.indexOf("<dict>"), padding);
    EXPECT_FALSE(getCorrectResumeDataWithData(huge));
    EXPECT_FALSE(getResumeDictionaryWithData(huge));
}

// A binary property list of nested one-element arrays, written by hand: libplist's writer recurses as deep.
QByteArray nestedBinaryArrays(uint32_t levels) {
    // Object i below levels - 1 is an array holding one four-byte reference to object i + 1; the
    // last is an empty array. With levels = 3 the objects start at offsets 8, 13 and 18, and the
    // offset table at 19.
    QByteArray data("bplist00");
    std::vector<uint32_t> offsets;
    const auto be32 = [](QByteArray& out, uint64_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.append(char((v >> shift) & 0xff));
    };
    for (uint32_t i = 0; i + 1 < levels; ++i) {
        offsets.push_back(uint32_t(data.size()));
        data.append(char(0xA1));
        be32(data, i + 1);
    }
    offsets.push_back(uint32_t(data.size()));
    data.append(char(0xA0));
    const uint32_t table = uint32_t(data.size());
    for (uint32_t offset : offsets)
        be32(data, offset);
    // Trailer: six unused bytes, offset and reference sizes of 4, then object count, top object 0
    // and table offset, each a 64-bit big-endian number written as two halves.
    data.append(QByteArray(6, '\0'));
    data.append(char(4)).append(char(4));
    for (uint64_t v : {uint64_t(levels), uint64_t(0), uint64_t(table)}) {
        be32(data, v >> 32);
        be32(data, v & 0xffffffff);
    }
    return data;
}

TEST(ResumeDataRepair, DeepNestingIsRefusedBeforeTheParserRecurses) {
    // Fifty levels parse, showing the builder writes valid lists; the repair still refuses because
    // the result is no keyed archive.
    const QByteArray shallow = nestedBinaryArrays(50);
    Plist parsed = parse(shallow);
    ASSERT_TRUE(parsed) << "the hand-written list is well formed";
    EXPECT_FALSE(getCorrectRequestDataWithData(shallow)) << "parsed, but no archive";
    // 300,000 levels must be refused without the recursive parse running.
    EXPECT_FALSE(getCorrectRequestDataWithData(nestedBinaryArrays(300000)));

    // The same depth as XML text, for both the resume-data and the request entry points.
    QByteArray xml("<?xml version=\"1.0\"?><plist version=\"1.0\">");
    for (int i = 0; i < 300000; ++i)
        xml.append("<array>");
    for (int i = 0; i < 300000; ++i)
        xml.append("</array>");
    xml.append("</plist>");
    EXPECT_FALSE(getCorrectResumeDataWithData(xml));
    EXPECT_FALSE(getCorrectRequestDataWithData(xml));

    // Closing tags where the parser skips them (a comment, a quoted attribute) must not hide the depth that follows.
    const auto deepBehind = [](const QByteArray& opening, const QByteArray& closing) {
        // opening starts a comment or a quoted attribute that swallows 300,000 closing tags; a
        // depth count taking those tags at face value would start far below zero and never see the
        // 300,000 real levels after closing.
        QByteArray text("<?xml version=\"1.0\"?><plist version=\"1.0\">" + opening);
        for (int i = 0; i < 300000; ++i)
            text.append("</array>");
        text.append(closing);
        for (int i = 0; i < 300000; ++i)
            text.append("<array>");
        for (int i = 0; i < 300000; ++i)
            text.append("</array>");
        return text + "</plist>";
    };
    EXPECT_FALSE(getCorrectResumeDataWithData(deepBehind("<!-- ", " -->")));
    EXPECT_FALSE(decodeRequestWithData(deepBehind("<!-- ", " -->")));
    EXPECT_FALSE(getResumeDictionaryWithData(deepBehind("<dict note=\"", "\"><key>a</key>")));

    // A cycle of references in a binary list.
    QByteArray cycle = nestedBinaryArrays(3);
    // 8 header bytes plus 5 for the first array plus 4 lands on the last, low byte of the second
    // array's reference, which held 2; zero makes it name object 0.
    cycle[8 + 5 + 4] = 0; // the second array's reference now points back at the first
    EXPECT_FALSE(getCorrectRequestDataWithData(cycle));
}

// A binary property list written object by object, so that objects can be shared: a reference names an object by
// its number. Small counts only (under 15 items, texts under 256 characters, one-byte references).
class BinaryPlistWriter {
public:
    uint8_t text(const std::string& value) {
        // Short texts carry their length in the marker byte; longer ones take a fixed two-byte
        // prefix and a one-byte length, hence the 256-character limit.
        QByteArray object = value.size() < 15 ? QByteArray(1, char(0x50 | value.size()))
                                              : QByteArray("\x5f\x10", 2) + char(value.size());
        return add(object + value.c_str());
    }
    // A UID and an integer each take one marker byte and a one-byte value.
    uint8_t uid(uint8_t value) { return add(QByteArray(1, char(0x80)) + char(value)); }
    uint8_t integer(uint8_t value) { return add(QByteArray(1, char(0x10)) + char(value)); }
    uint8_t array(const std::vector<uint8_t>& refs) {
        // The item count shares the marker byte, so at most 15 items, each a one-byte object
        // number.
        QByteArray object(1, char(0xA0 | refs.size()));
        for (uint8_t ref : refs)
            object.append(char(ref));
        return add(object);
    }
    uint8_t dict(const std::vector<std::pair<uint8_t, uint8_t>>& items) {
        // All key references come first, then all value references, in the same order.
        QByteArray object(1, char(0xD0 | items.size()));
        for (const auto& item : items)
            object.append(char(item.first));
        for (const auto& item : items)
            object.append(char(item.second));
        return add(object);
    }
    // A reserved number, for an object that refers to objects made after it.
    uint8_t reserve() {
        // An empty placeholder keeps the number until set() fills it.
        m_objects.push_back({});
        return uint8_t(m_objects.size() - 1);
    }
    // The source object stays in the list under its own number, alongside the copy.
    void set(uint8_t number, uint8_t copyOf) { m_objects[number] = m_objects[copyOf]; }
    // Objects are laid out in numbering order, so an object's number is its index in the offset
    // table.
    QByteArray bytes(uint8_t top) const {
        QByteArray data("bplist00");
        std::vector<uint32_t> offsets;
        for (const QByteArray& object : m_objects) {
            offsets.push_back(uint32_t(data.size()));
            data.append(object);
        }
        const uint32_t table = uint32_t(data.size());
        for (uint32_t offset : offsets)
            for (int shift = 24; shift >= 0; shift -= 8)
                data.append(char((offset >> shift) & 0xff));
        // Four-byte offsets and one-byte references, so no more than 256 objects can be named;
        // object count, top object and table offset follow as 64-bit big-endian numbers.
        data.append(QByteArray(6, '\0')).append(char(4)).append(char(1));
        for (uint64_t v : {uint64_t(m_objects.size()), uint64_t(top), uint64_t(table)})
            for (int shift = 56; shift >= 0; shift -= 8)
                data.append(char((v >> shift) & 0xff));
        return data;
    }

private:
    uint8_t add(const QByteArray& object) {
        m_objects.push_back(object);
        return uint8_t(m_objects.size() - 1);
    }
    std::vector<QByteArray> m_objects;
};

// An archived request of a few hundred bytes whose long key 0 holds a chain of `levels` arrays, each naming the next
// twice: 2^levels leaves once every shared reference is copied out.
QByteArray expandingRequest(int levels) {
    BinaryPlistWriter w;
    // Top and properties are reserved first because each refers to objects built later; the
    // properties become index 1 of $objects, the object the root UID names.
    const uint8_t top = w.reserve();
    const uint8_t props = w.reserve();
    uint8_t next = w.text("leaf");
    // Each array holds the previous object twice, so leaves double per level while the list grows
    // by one small object: 4 levels give 16 leaves, 19 give 524,288.
    for (int i = 0; i < levels; ++i)
        next = w.array({next, next});
    const uint8_t requestClass = w.dict({{w.text("$classname"), w.text("NSMutableURLRequest")}});
    // $class is UID 2, requestClass, the third entry of $objects; $0 is taken, so the chain under
    // obj_0 should move to $1.
    w.set(props, w.dict({{w.text("$class"), w.uid(2)}, {w.text("$0"), w.text("first")}, {w.text(kLong0), next}}));
    const uint8_t objects = w.array({w.text("$null"), props, requestClass});
    w.set(top, w.dict({{w.text("$archiver"), w.text("NSKeyedArchiver")},
                       {w.text("$version"), w.integer(100)},
                       {w.text("$top"), w.dict({{w.text("NSKeyedArchiveRootObjectKey"), w.uid(1)}})},
                       {w.text("$objects"), objects}}));
    return w.bytes(top);
}

// Shared references are copied out by the parser: a list that would expand far past what any resume data holds is
// refused before it is parsed, while one that stays small is repaired as any other.
TEST(ResumeDataRepair, SharedReferencesThatExpandPastTheLimitAreRefused) {
    const QByteArray small = expandingRequest(4);
    const auto repaired = getCorrectRequestDataWithData(small);
    ASSERT_TRUE(repaired) << "16 leaves are no threat";
    Plist archive = parse(*repaired);
    // $0 is untouched, and the chain moved to $1, the first free number, still as an array.
    EXPECT_EQ(stringOf(plist_dict_get_item(propsOf(archive.get()), "$0")), "first");
    EXPECT_EQ(plist_get_node_type(plist_dict_get_item(propsOf(archive.get()), "$1")), PLIST_ARRAY);

    const QByteArray expanding = expandingRequest(19); // half a million leaves from a few hundred bytes
    EXPECT_FALSE(getCorrectRequestDataWithData(expanding));
    EXPECT_FALSE(decodeRequestWithData(expanding));
    // Given where resume data is expected, the expanding list is refused too, by repair and by
    // reading it as a dictionary.
    EXPECT_FALSE(getCorrectResumeDataWithData(expanding));
    EXPECT_FALSE(getResumeDictionaryWithData(expanding));
    // Inside resume data: the entry is refused and removed, the rest is kept.
    const auto resume = getCorrectResumeDataWithData(resumeData(expanding, small));
    ASSERT_TRUE(resume);
    Plist r = parse(*resume);
    EXPECT_FALSE(plist_dict_get_item(r.get(), kResumeCurrentRequestKey));
    EXPECT_TRUE(plist_dict_get_item(r.get(), kResumeOriginalRequestKey));

    // XML shares nothing, but its nodes count against the same limit.
    QByteArray many("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><array>");
    for (int i = 0; i < 300000; ++i)
        many.append("<true/>");
    many.append("</array></dict></plist>");
    EXPECT_FALSE(getResumeDictionaryWithData(many));
}

// Arrays are walked in one pass, not item by item from their start: resume data whose request holds a 200,000-item
// array is repaired, and its request decoded, whole.
TEST(ResumeDataRepair, LongArraysAreRepairedWhole) {
    constexpr uint32_t kItems = 200000;
    // $0 is taken and obj_0 must move; putting a 200,000-item array into $1 pushes obj_0 to $2.
    Plist archive = parse(archivedRequest({"$0", kLong0}));
    plist_t big = plist_new_array();
    for (uint32_t i = 0; i < kItems; ++i)
        plist_array_append_item(big, plist_new_uint(i));
    plist_dict_set_item(propsOf(archive.get()), "$1", big);
    const QByteArray request = toBytes(archive.get(), true);

    // Wrapped as the current entry only; the original is left out.
    const auto repaired = getCorrectResumeDataWithData(resumeData(request, std::nullopt));
    ASSERT_TRUE(repaired);
    Plist resume = parse(*repaired);
    const QByteArray fixedRequest = dataOf(plist_dict_get_item(resume.get(), kResumeCurrentRequestKey));
    Plist fixed = parse(fixedRequest);
    ASSERT_TRUE(fixed);
    plist_t props = propsOf(fixed.get());
    EXPECT_EQ(stringOf(plist_dict_get_item(props, "$2")), kLong0);
    plist_t items = plist_dict_get_item(props, "$1");
    // The array survives whole: its size and its last value, 199,999, match what was put in.
    ASSERT_EQ(plist_array_get_size(items), kItems);
    uint64_t last = 0;
    plist_get_uint_val(plist_array_get_item(items, kItems - 1), &last);
    EXPECT_EQ(last, kItems - 1);

    // The repaired request still decodes to the URL archivedRequest placed at index 5.
    const auto decoded = decodeRequestWithData(fixedRequest);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->url, "https://dl.example.com/pkg_1.zip");
}

// Keeps whatever requests are set, so tests can see what was put back on the task; both start
// empty.
class FakeTask : public ResumeDownloadTask {
public:
    std::optional<URLRequest> originalRequest() const override { return original; }
    std::optional<URLRequest> currentRequest() const override { return current; }
    void setOriginalRequest(const URLRequest& r) override { original = r; }
    void setCurrentRequest(const URLRequest& r) override { current = r; }
    std::optional<URLRequest> original;
    std::optional<URLRequest> current;
};

// Stands in for the platform's session, which makes tasks from resume data; records what it was given.
class FakeSession : public ResumeDownloadSession {
public:
    // Remembers the data it got and returns the shared task, or null when refuse imitates a
    // session that rejects the data.
    std::shared_ptr<ResumeDownloadTask> downloadTaskWithResumeData(const QByteArray& data) override {
        given = data;
        return refuse ? nullptr : task;
    }
    QByteArray given;
    bool refuse = false;
    std::shared_ptr<FakeTask> task = std::make_shared<FakeTask>();
};

TEST(ResumeDataRepair, TaskFromRepairedDataGetsItsRequestsBack) {
    // Two archives that differ only in their URL, so each restored request can be told apart.
    const QByteArray data = resumeData(archivedRequest({kLong0}, true, true, "https://dl.example.com/current.zip"),
                                       archivedRequest({kLong0}, true, true, "https://dl.example.com/original.zip"));
    FakeSession session;
    // The function returns the session's task, and the session got exactly what
    // getCorrectResumeDataWithData makes of the same input.
    ASSERT_EQ(downloadTaskWithCorrectResumeData(session, data), session.task);
    EXPECT_EQ(session.given, getCorrectResumeDataWithData(data));
    ASSERT_TRUE(session.task->original);
    EXPECT_EQ(session.task->original->url, "https://dl.example.com/original.zip");
    ASSERT_TRUE(session.task->current);
    EXPECT_EQ(session.task->current->url, "https://dl.example.com/current.zip");

    // A task that already has a current request keeps it; the decoded one is not written over it.
    FakeSession keeps;
    keeps.task->current = URLRequest{"https://mine"};
    downloadTaskWithCorrectResumeData(keeps, data);
    EXPECT_EQ(keeps.task->current->url, "https://mine");

    // Data that cannot be repaired still reaches the session unchanged, and no original request is
    // set on the task.
    FakeSession plain;
    downloadTaskWithCorrectResumeData(plain, "no plist");
    EXPECT_EQ(plain.given, "no plist") << "unrepairable data is used as it came";
    EXPECT_FALSE(plain.task->original);

    // When the session makes no task, the function returns none either.
    FakeSession refusing;
    refusing.refuse = true;
    EXPECT_FALSE(downloadTaskWithCorrectResumeData(refusing, data));
}

// libplist asserts, ending the program, when a key or text it hands out holds a NUL character: such data is refused
// before it is parsed, in both formats, for keys and values.
TEST(ResumeDataRepair, TextsWithANulCharacterAreRefusedBeforeParsing) {
    // Writes NUL over the byte after the start of the first match, for a plain text its second
    // character; EXPECT_GE flags a text the data does not hold.
    const auto withNul = [](QByteArray data, const QByteArray& text) {
        const int at = data.indexOf(text);
        EXPECT_GE(at, 0) << text.toStdString();
        data[at + 1] = '\0';
        return data;
    };
    // Binary request with "root" as its top key; the undamaged one must decode and repair, so the
    // failures below come from the NUL alone.
    const QByteArray request = archivedRequest({"$0", kLong0}, false);
    ASSERT_TRUE(decodeRequestWithData(request));
    ASSERT_TRUE(getCorrectRequestDataWithData(request));
    // A key of the properties, a class name and a key of the NSURL object, each damaged in turn.
    for (const QByteArray& text : {QByteArray("link"), QByteArray("NSMutableURLRequest"), QByteArray("NS.relative")}) {
        SCOPED_TRACE(text.toStdString());
        const QByteArray damaged = withNul(request, text);
        EXPECT_FALSE(getCorrectRequestDataWithData(damaged));
        EXPECT_FALSE(decodeRequestWithData(damaged));
        const auto repaired = getCorrectResumeDataWithData(resumeData(damaged, request));
        ASSERT_TRUE(repaired);
        Plist resume = parse(*repaired);
        EXPECT_FALSE(plist_dict_get_item(resume.get(), kResumeCurrentRequestKey)) << "the damaged entry is removed";
        EXPECT_TRUE(plist_dict_get_item(resume.get(), kResumeOriginalRequestKey));
    }
    const QByteArray xmlRequest = archivedRequest({"$0", kLong0}, false, false);
    ASSERT_TRUE(decodeRequestWithData(xmlRequest));
    EXPECT_FALSE(getCorrectRequestDataWithData(withNul(xmlRequest, "<key>link")));
    EXPECT_FALSE(decodeRequestWithData(withNul(xmlRequest, "NSMutableURLRequest")));
    // Resume data in both formats with a NUL in one of its own keys: it can be neither read nor
    // repaired, yet the call still makes a task from the data as it came.
    for (bool binary : {false, true}) {
        const QByteArray resume = withNul(resumeData(request, request, binary), "NSURLSessionDownloadURL");
        EXPECT_FALSE(getResumeDictionaryWithData(resume));
        EXPECT_FALSE(getCorrectResumeDataWithData(resume));
        FakeSession session;
        EXPECT_TRUE(downloadTaskWithCorrectResumeData(session, resume));
        EXPECT_EQ(session.given, resume) << "the data as it came";
    }
}

// A text marked ASCII, or raw in XML, that holds bytes of no UTF-8: libplist writes it as UTF-16 cut at the first such
// byte, or into XML that no reader of UTF-8 takes. Every text, a value or a key, comes back whole or not at all.
TEST(ResumeDataRepair, TextsOfNoUtf8ComeBackWholeOrGiveNoResult) {
    // The file name "pk_.7z" and the key "link" are each turned below into a text that is not
    // UTF-8.
    const char* const url = "https://example.com/pk_.7z";
    for (const bool binary : {false, true}) {
        // Byte 0xE9 followed by an ASCII byte is a UTF-8 lead byte without its continuation, so
        // the text is not valid UTF-8.
        for (const auto& [ascii, bad] : {std::pair("pk_.7z", "pk\xE9.7z"), std::pair("link", "li\xE9k")}) {
            SCOPED_TRACE(std::string(binary ? "binary, " : "XML, ") + ascii);
            QByteArray request = archivedRequest({kLong0}, false, binary, url);
            // The plain text occurs exactly once, so replace() damages only that text.
            ASSERT_EQ(request.count(ascii), 1);
            request.replace(ascii, bad);
            // Each call may refuse; when one answers, its output must parse and keep the damaged
            // bytes unchanged.
            if (const auto repaired = getCorrectRequestDataWithData(request)) {
                EXPECT_TRUE(parse(*repaired));
                EXPECT_TRUE(repaired->contains(bad));
            }
            if (const auto repaired = getCorrectResumeDataWithData(resumeData(request, request))) {
                Plist resume = parse(*repaired);
                ASSERT_TRUE(resume);
                for (const char* key : {kResumeCurrentRequestKey, kResumeOriginalRequestKey}) {
                    if (const plist_t entry = plist_dict_get_item(resume.get(), key)) {
                        EXPECT_TRUE(dataOf(entry).contains(bad)) << key;
                    }
                }
            }
            // The comparison is with the undamaged URL, so when the URL text itself holds the bad
            // byte, only a refusal passes.
            if (const auto decoded = decodeRequestWithData(request)) {
                EXPECT_EQ(decoded->url.toStdString(), url);
            }
        }
        // Texts of UTF-8 beyond ASCII are repaired as any other.
        const auto repaired =
            getCorrectRequestDataWithData(archivedRequest({kLong0}, false, binary, "https://ex.com/pé€😀"));
        ASSERT_TRUE(repaired);
        // value_or with an empty URLRequest turns a failed decode into a mismatch rather than a
        // crash.
        EXPECT_EQ(decodeRequestWithData(*repaired).value_or(URLRequest{}).url, "https://ex.com/pé€😀");
    }
}

} // namespace
