/*
 * Tests the URL escaper and the simple HTTP client over a fake HTTP layer that records each
 * request by index and lets the test complete or fail a request or check whether it was cancelled.
 * Parameters added after Open go into a POST body or onto a GET query string. The status the
 * client reports moves with each request: 2 before any request, 0 once sent, 1 once completed, and
 * 3 when a reply file cannot be opened.
 */
#include "core/services/http/simplehttp.h"

#include "core/os/net/fakehttp.h"
#include "core/platform/filemap.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Reserved characters become "%" plus uppercase hex, so "=" becomes "%3D". Letters, digits and the
// marks "~*!'()-._" pass through unchanged, and so do control and high bytes such as "\t" and
// "\xff". A null input gives an empty string.
TEST(UrlEscape, EscapesTheReservedCharactersOnly)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {" &=+", "%20%26%3D%2B"},
        {"\"#$%,/:;<>?@[\\]^`{|}", "%22%23%24%25%2C%2F%3A%3B%3C%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D"},
        {"~*!'()-._azAZ09", "~*!'()-._azAZ09"},
        {"\t\x7f\x80\xff", "\t\x7f\x80\xff"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(UrlEscape(c.in).CStr(), c.out) << c.in;
    EXPECT_STREQ(UrlEscape(nullptr).CStr(), "");
}

// The fake numbers requests in send order, so the POST is request 0 and the GET is request 1.
// Parameters are joined with "&" and only their values are escaped. For example, "a b&c" becomes
// "a%20b%26c", and -500 keeps its sign.
TEST(SimpleHttp, ParametersGoToTheBodyOrTheQuery)
{
    os::TFakeHttp fake;
    TSimpleHttp http;
    http.Open("http://example.invalid/go/hiscore", true, nullptr);
    http.AddParam("lang", "en");
    http.AddParam("name", "a b&c");
    http.AddIntParam("numScores", -500);
    http.SetTimeouts(1234, 5678);
    http.Send(1);
    ASSERT_EQ(fake.GetRequestCount(), 1u);
    const os::THttpRequestSpec& post = fake.GetRequest(0);
    EXPECT_TRUE(post.post);
    EXPECT_EQ(post.url, "http://example.invalid/go/hiscore");
    EXPECT_EQ(post.body, "lang=en&name=a%20b%26c&numScores=-500");
    EXPECT_EQ(post.connectTimeoutMs, 1234);
    EXPECT_EQ(post.totalTimeoutMs, 5678);

    http.Open("http://example.invalid/page", false, nullptr);
    http.AddParam("a", "1");
    http.AddParam("b", "=");
    http.Send(0);
    const os::THttpRequestSpec& get = fake.GetRequest(1);
    EXPECT_FALSE(get.post);
    EXPECT_EQ(get.url, "http://example.invalid/page?a=1&b=%3D");
    EXPECT_EQ(get.body, "");
}

// Requests are numbered across Open calls. The first Send is 0, and after reopening the two Sends
// are 1 and 2. The second Send cancels request 1, so only request 2 can still complete.
TEST(SimpleHttp, StatusAndResultFollowTheRequest)
{
    os::TFakeHttp fake;
    TSimpleHttp http;
    EXPECT_EQ(http.GetStatus(), 2);
    EXPECT_EQ(http.GetResult(), nullptr);
    http.Open("http://example.invalid/", true, nullptr);
    http.Send(1);
    EXPECT_EQ(http.GetStatus(), 0);
    EXPECT_EQ(http.GetResult(), nullptr);
    // The reply holds a NUL byte, and GetResultLength still reports all 6 bytes.
    fake.Complete(0, std::string("ZXML\0\1", 6));
    EXPECT_EQ(http.GetStatus(), 1);
    ASSERT_NE(http.GetResult(), nullptr);
    EXPECT_EQ(http.GetResultLength(), 6);

    // Opening again releases the request; a running one is cancelled.
    http.Open("http://example.invalid/", true, nullptr);
    EXPECT_EQ(http.GetStatus(), 2);
    EXPECT_EQ(http.GetResult(), nullptr);
    http.Send(1);
    http.Send(1);
    EXPECT_TRUE(fake.IsCancelled(1));
    EXPECT_FALSE(fake.IsCancelled(2));
    fake.Complete(2, "");
    EXPECT_EQ(http.GetStatus(), 1);
    EXPECT_STREQ(http.GetResult(), "");
    fake.Fail(2);
    EXPECT_EQ(http.GetStatus(), 1) << "a finished request keeps its status";
}

TEST(SimpleHttp, ReplyIntoAFile)
{
    // mkdtemp replaces the trailing "XXXXXX" in place, so it needs the string's writable buffer.
    std::string root = "/tmp/hm_http_XXXXXX";
    ASSERT_NE(mkdtemp(root.data()), nullptr);
    SetDataFolders(TString(root.c_str()), TString(root.c_str()), TString(root.c_str()));
    {
        os::TFakeHttp fake;
        TSimpleHttp http;
        // The "user:" path is resolved against the folders set above, so the reply lands in
        // root/reply.bin and not in the result buffer.
        http.Open("http://example.invalid/file", false, "user:reply.bin");
        http.Send(0);
        fake.Complete(0, "file body");
        EXPECT_EQ(http.GetStatus(), 1);
        EXPECT_EQ(http.GetResult(), nullptr) << "the reply went to the file";
        std::ifstream in(root + "/reply.bin");
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(), "file body");

        // A file that cannot be opened ends the request with status 3.
        SetDataFolders(TString(""), TString(""), TString(""));
        // With the folders cleared, the same path no longer resolves into root. Status 3 is
        // expected right after Send, before any Complete.
        http.Open("http://example.invalid/file", false, "user:reply.bin");
        http.Send(0);
        EXPECT_EQ(http.GetStatus(), 3);
    }
    ClearFileMap();
    std::filesystem::remove_all(root);
}

} // namespace
