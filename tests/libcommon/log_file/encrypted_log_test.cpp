/*
 * Checks the encrypted log by reading it back with the private key. A key line carries the AES key
 * and IV, wrapped with the public key; a sealed record is a line of its own, ^ and then base64.
 * recordsIn() goes through a file from the top and decrypts each record with the nearest key line
 * above it, so a record sealed with any other key fails the test. Most tests call start() first,
 * which opens the log and makes a key, and then seal().
 */
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <future>
#include <memory>
#include <thread>

#include "libcommon/log_file/log_file_fixture.h"
#include "libcommon/rk_log_context.h"
#include "libcommon/rk_status.h"
#include "support/list_ends.h"
#include "support/test_keys.h"
#include "support/wait.h"

namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::IsEmpty;
using testing::StartsWith;

// EVP_DecodeBlock turns every four characters into three bytes and counts the padding as zero
// bytes, so one byte is taken off for each equals sign: eA== gives 3, less 2, which leaves the
// single byte x. Malformed text gives an empty string.
std::string fromBase64(std::string_view text) {
    std::string data(text.size(), '\0');
    const int length = EVP_DecodeBlock(asBuffer(data), asBytes(text), text.size());
    return length > 0 ? data.substr(0, length - std::ranges::count(text, '=')) : "";
}

// The 48 bytes are a 32-byte key followed by a 16-byte IV. Each line is decrypted from that same
// IV, independent of the lines before it. A line that cannot be a record comes back marked as
// unreadable, so that the comparison in the test fails and shows it.
std::string decryptLine(const std::string& line, const std::string& keyAndIv) {
    if (!line.starts_with('^') || keyAndIv.size() != 48) {
        return "unreadable :" + line;
    }
    const std::string sealed = fromBase64(line.substr(1));
    // Decryption may need up to one block, 16 bytes, more than its input.
    std::string plain(sealed.size() + 16, '\0');
    int body = 0;
    int tail = 0;
    const UniqueResource<EVP_CIPHER_CTX*, EVP_CIPHER_CTX_free> cipher{EVP_CIPHER_CTX_new()};
    EVP_DecryptInit(cipher.get(), EVP_aes_256_cbc(), asBytes(keyAndIv), asBytes(keyAndIv) + 32);
    EVP_DecryptUpdate(cipher.get(), asBuffer(plain), &body, asBytes(sealed), sealed.size());
    // This succeeds only when the padding at the end is right, so a wrong key or a cut line is
    // nearly always noticed here.
    EXPECT_EQ(EVP_DecryptFinal(cipher.get(), asBuffer(plain) + body, &tail), 1);
    return plain.substr(0, body + tail);
}

std::string currentKey() {
    std::string key(48, '\0');
    EXPECT_EQ(rk_log_get_key(asBuffer(key), 48), RK_OK);
    return key;
}

class EncryptedLog : public LogFileFixture {
protected:
    // The public key has to be in place before start(), because the key line is wrapped with it.
    EncryptedLog() { wrapKeysWith(keys.publicPem()); }
    // The log is freed here, while the test keys and the base fixture still exist.
    ~EncryptedLog() override { rk_log_free(); }

    static void wrapKeysWith(const char* publicKey) {
        const LockedLog log;
        log->publicKey = publicKey;
    }

    // Setting the level with RK_ENCRYPT makes a new key each time, even when the level stays the
    // same, so a second start() changes the key.
    void start() const {
        rk_log_set_path(path.c_str());
        rk_log_set_file_level(RK_ALL | RK_ENCRYPT);
    }

    static void seal(const std::string& message) { write(message, RK_ENCRYPTED_RECORD); }

    // As the holder of the private key would read the file.
    Lines recordsIn(const std::string& file) const {
        constexpr std::string_view kKeyLine = "<log version=\"1\" keyIV=\"";
        Lines records;
        // Stays empty until the first key line, so a record above it is reported as unreadable.
        std::string key;
        for (const std::string& line : linesOf(file)) {
            if (line.starts_with(kKeyLine)) {
                const std::string wrapped = line.substr(kKeyLine.size(), line.rfind("\"/>") - kKeyLine.size());
                key = keys.decrypt(fromBase64(wrapped), RSA_PKCS1_OAEP_PADDING);
            } else if (line != "^") {
                // A lone ^ is skipped: it is what a plain record leaves in an encrypted file.
                records.push_back(decryptLine(line, key));
            }
        }
        return records;
    }

    Lines messagesIn(const std::string& file) const {
        Lines messages = recordsIn(file);
        std::ranges::transform(messages, messages.begin(), messageOf);
        return messages;
    }

    const TestKeys keys;
};

TEST_F(EncryptedLog, TheKeyLineComesFirstAndACutRecordKeepsItsTerminator) {
    start();
    write("plain");
    seal("short");
    seal(std::string(5000, 'x'));
    // The long record is cut to 4096 bytes. As that is a whole number of blocks, the padding adds
    // 16 more, and the 4112 bytes become 1371 groups of four base64 characters, 5484 in all, after
    // the ^.
    EXPECT_THAT(linesOf(path), ElementsAre(EndsWith("\"/>"), "^", StartsWith("^"), testing::SizeIs(1 + 5484)));
    const Lines records = recordsIn(path);
    EXPECT_THAT(records, ElementsAre(EndsWith("Level: info :short"), testing::SizeIs(4096)));
    EXPECT_EQ(lastOf(lastOf(records)), '\0');
}

// Each sink hands its record over alone: a plain one comes back as it is, one to seal as a line of its
// own, and what cannot be a record at all as nothing.
TEST_F(EncryptedLog, ARecordIsSealedOnItsOwnAndNothingIsNoRecord) {
    start();
    // Room enough: one byte is padded to 16, which makes 24 base64 characters, a ^ and the
    // terminator.
    char line[64];
    // A plain record needs no buffer, since the text itself is returned.
    EXPECT_STREQ(encrypt_record(RK_PLAIN_RECORD, "x", 1, nullptr, 0), "x");
    ASSERT_NE(encrypt_record(RK_ENCRYPTED_RECORD, "x", 1, line, sizeof line), nullptr);
    EXPECT_EQ(decryptLine(line, currentKey()), "x");
    EXPECT_EQ(encrypt_record(RK_ENCRYPTED_RECORD, "", 0, line, sizeof line), nullptr);
    EXPECT_EQ(encrypt_record(RK_ENCRYPTED_RECORD, nullptr, 1, line, sizeof line), nullptr);
    EXPECT_EQ(encrypt_record(RK_ENCRYPTED_RECORD, "x", 1, nullptr, sizeof line), nullptr);
    EXPECT_EQ(encrypt_record(RK_ENCRYPTED_RECORD, "x", 1, line, 0), nullptr);
}

TEST_F(EncryptedLog, EveryChangeOfTheKeyIsToldToTheOpenFile) {
    start();
    seal("first");
    const std::string firstKey = currentKey();
    // Drops the notes from start(), so that those found below come from the second change of the
    // key.
    events.clear();
    rk_log_set_file_level(RK_ALL | RK_ENCRYPT);
    EXPECT_NE(currentKey(), firstKey);
    for (const auto& [file, function] : {std::pair{"rk_crypt", "rk_crypt_free"}, {"rk_code", "rk_code_free"}}) {
        EXPECT_THAT(events.records(), testing::Contains(LogRecord{RK_TRACE, file, function, "de-initialization done"}));
    }
    seal("second");

    const std::string given(48, 'k');
    EXPECT_EQ(rk_log_set_key(asBytes(given)), RK_OK);
    EXPECT_EQ(currentKey(), given);
    seal("third");
    // Each record opens only with its own key, so this also shows that a key line was written for
    // all three keys, the given one included.
    EXPECT_THAT(messagesIn(path), ElementsAre("first", "second", "third"));

    // One byte more than a key has.
    uint8_t tooMuch[49];
    EXPECT_EQ(rk_log_get_key(tooMuch, sizeof tooMuch), RK_FAILED);
}

TEST_F(EncryptedLog, NotesThatACallbackEncryptsWhileTheKeyChangesStayReadable) {
    rk_log_set_callback([](int, const char* text) { seal(text); });
    rk_log_set_callback_level(RK_ALL);
    start();
    // The second call changes the key while the file is open, so the callback seals notes in the
    // middle of the change.
    start();
    seal("last");
    // A decrypted record begins with a bracket; a line under a wrong key would not. More than one
    // record means that notes were sealed besides the last message.
    EXPECT_THAT(recordsIn(path), testing::AllOf(testing::Each(StartsWith("[")), testing::SizeIs(testing::Gt(1u))));
}

// A callback that hands work to another thread and waits for it, as an embedder's might: that thread
// reads a setting, which it cannot do while the log holds its mutex.
struct WaitingListener {
    // Static because the log takes a plain function, which can carry no state of its own.
    static inline std::vector<std::string> heard;
    static inline std::vector<std::thread> helpers;
    static inline bool stuck = false;

    static void listen(int, const char* text) {
        heard.emplace_back(text);
        // After one timeout the test has failed already, so later records are only noted and do
        // not each wait again.
        if (stuck) {
            return;
        }
        // Shared with the helper, which may still be running when the wait times out and this
        // function returns.
        const auto reading = std::make_shared<std::promise<int>>();
        std::future<int> size = reading->get_future();
        helpers.emplace_back([reading] { reading->set_value(rk_log_get_max_size()); });
        stuck = size.wait_for(kPatience) == std::future_status::timeout;
    }

    // Once the log has let go of its mutex, a helper that was stuck finishes too.
    static void joinHelpers() {
        std::ranges::for_each(helpers, &std::thread::join);
        // A thread can be joined only once, so the list must be empty before the next call.
        helpers.clear();
    }
};

TEST_F(EncryptedLog, TheCallbackHearsWhatTheLogSaysWhileItOpensAndRotatesOnlyOnceItHasLetGo) {
    WaitingListener::heard.clear();
    rk_log_set_callback(WaitingListener::listen);
    rk_log_set_callback_level(RK_ALL);
    rk_log_set_max_size(10);
    events.clear();
    start();
    seal("rotates");
    {
        // While the file is held open it cannot be renamed, so the rotation that this record
        // causes fails.
        const UniqueHandle viewer = holdOpen(path);
        seal("cannot rotate");
    }
    // Taken off first, so that no further record starts a helper while they are being joined.
    rk_log_set_callback(nullptr);
    WaitingListener::joinHelpers();

    EXPECT_FALSE(WaitingListener::stuck) << "the callback ran while the log held its mutex";
    EXPECT_THAT(WaitingListener::heard, testing::IsSupersetOf<std::string>(
                                            {"initialization done", "using openssl library",
                                             "Log Rotating failed, keep using the original file " + path + "."}));
    EXPECT_EQ(WaitingListener::heard, events.messages()) << "every record, in the order it was made";
}

TEST_F(EncryptedLog, ALimitBelowTheKeyLineRotatesOncePerRecord) {
    rk_log_set_max_size(10);
    start();
    seal("one");
    seal("two");
    // Copy 1 is the newest. Each record already passes the limit and moves the file on once, so
    // the current file holds no record, and a third copy would mean a rotation too many.
    EXPECT_THAT(messagesIn(copy(2)), ElementsAre("one"));
    EXPECT_THAT(messagesIn(copy(1)), ElementsAre("two"));
    EXPECT_THAT(messagesIn(path), IsEmpty());
    EXPECT_FALSE(pathExists(copy(3)));
}

TEST_F(EncryptedLog, TheOtherSinksUseTheFilesKeyAndGetNothingWithoutIt) {
    // The callback can capture nothing, so the list is static and must be emptied for a repeated
    // run.
    static Lines heard;
    heard.clear();
    rk_log_set_callback([](int, const char* text) { heard.emplace_back(text); });
    rk_log_set_callback_level(RK_ALL | RK_ENCRYPT);
    rk_log_set_event_level(RK_ALL | RK_ENCRYPT);
    // There is no key before a file level asks for encryption, so this message reaches neither
    // sink, as the counts of 1 below show.
    seal("no key yet");
    rk_log_set_file_level(RK_ENCRYPT);
    seal("a\nb");
    ASSERT_EQ(heard.size(), 1u);
    // The callback gets the line break as a space, while the event log below keeps it.
    EXPECT_EQ(decryptLine(heard[0], currentKey()), "a b");
    ASSERT_EQ(events.messages().size(), 1u);
    EXPECT_THAT(decryptLine(events.messages()[0], currentKey()),
                testing::AllOf(StartsWith("Function: write\n"), EndsWith("\n\na\nb")));
}

TEST_F(EncryptedLog, WithoutRandomBytesNothingIsWritten) {
    // A method table without functions makes every request for random bytes fail.
    const RAND_METHOD broken{};
    RAND_set_rand_method(&broken);
    start();
    seal("dropped");
    // Put back before the checks: the method is global to the process, and the table is a local of
    // this test.
    RAND_set_rand_method(RAND_OpenSSL());
    EXPECT_EQ(readFile(path), "");
    EXPECT_THAT(events.messages(RK_ERROR),
                testing::IsSupersetOf({"rk_random_buffer_oneshot failed. Key not initialized", "Key not initialized",
                                       "Failed to log key info"}));
}

TEST_F(EncryptedLog, WithoutAKeyLineNoRecordIsWrittenAndTheNextOneTriesAgain) {
    wrapKeysWith("not a key");
    start();
    seal("unreadable");
    EXPECT_EQ(readFile(path), "");
    EXPECT_THAT(events.messages(RK_ERROR), testing::IsSupersetOf({"failed to encrypt", "Failed to log key info"}));

    wrapKeysWith(keys.publicPem());
    // No new start() is needed: the next record tries the key line again. The message lost before
    // is not made up for.
    seal("readable");
    EXPECT_THAT(messagesIn(path), ElementsAre("readable"));
}

TEST_F(EncryptedLog, EightThreadsLoseNothingThroughRotationsAndKeyChanges) {
    rk_log_set_event_level(RK_OFF);
    rk_log_set_max_size(10000);
    // More copies than the test can fill, so that none is deleted and counted as a loss.
    rk_log_set_backup_count(100);
    start();
    Lines expected;
    {
        // The threads are joined at the end of this block, so the files are complete when they are
        // read.
        std::vector<std::jthread> threads;
        for (int thread = 0; thread < 8; ++thread) {
            Lines own;
            for (int i = 0; i < 50; ++i) {
                own.push_back(std::to_string(thread) + '/' + std::to_string(i));
            }
            expected.insert(expected.end(), own.begin(), own.end());
            threads.emplace_back([own] {
                for (const std::string& message : own) {
                    seal(message);
                    // Each thread changes the key once, halfway through its 50 messages, which
                    // makes eight changes amid the writing.
                    if (message.ends_with("/25")) {
                        rk_log_set_file_level(RK_ALL | RK_ENCRYPT);
                    }
                }
            });
        }
    }
    Lines found = messagesIn(path);
    int number = 1;
    for (; pathExists(copy(number)); ++number) {
        std::ranges::copy(messagesIn(copy(number)), std::back_inserter(found));
    }
    // number is the first copy that does not exist, so at least four rotations took place.
    EXPECT_GT(number, 4);
    // The order between threads is not fixed, so both lists are sorted. They keep duplicates, so a
    // message written twice fails as surely as a lost one.
    std::ranges::sort(found);
    std::ranges::sort(expected);
    EXPECT_EQ(found, expected);
}

}  // namespace
