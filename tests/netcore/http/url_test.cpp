#include "netcore/http/http_message.h"
#include "netcore/http/url.h"

#include <gtest/gtest.h>

using namespace wirelark;

TEST(Url, AcceptsHttpAndHttpsWithHostPortPathAndQuery) {
    struct Case {
        const char* text;
        const char* host;
        uint16_t port;
        const char* target;
        const char* hostHeader;
    };
    const Case cases[] = {
        {"https://ifconfig.co/ip", "ifconfig.co", 443, "/ip", "ifconfig.co"},
        {"http://example.com", "example.com", 80, "/", "example.com"},
        {"http://example.com?x=1", "example.com", 80, "/?x=1", "example.com"},
        {"https://example.com:8443/ip?format=text&v=2", "example.com", 8443, "/ip?format=text&v=2",
         "example.com"},
        {"http://[::1]:8080/ip", "::1", 8080, "/ip", "[::1]"},
        {"https://[2001:db8::1]/", "2001:db8::1", 443, "/", "[2001:db8::1]"},
        {"http://127.0.0.1:0/", "127.0.0.1", 0, "/", "127.0.0.1"},
        {"http://127.0.0.1:65535/", "127.0.0.1", 65535, "/", "127.0.0.1"},
        {"http://user:secret@example.com/ip", "example.com", 80, "/ip", "example.com"},
        {"http://example.com:/ip#top", "example.com", 80, "/ip", "example.com"},
        {"http://example.com/a b?c d", "example.com", 80, "/a%20b?c%20d", "example.com"},
        {"http://example.com/ip\r\nX-Evil: 1", "example.com", 80, "/ip%0D%0AX-Evil:%201",
         "example.com"},
        {"http://example.com/%41?%2F", "example.com", 80, "/%41?%2F", "example.com"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = parseUrl(c.text);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->effectivePort(), c.port);
        EXPECT_EQ(url->requestTarget(), c.target);
        EXPECT_EQ(url->hostHeader(), c.hostHeader);
    }
}

TEST(Url, RejectsOtherSchemesMissingHostsAndBadPorts) {
    const char* cases[] = {
        "ftp://example.com/ip",
        "HTTP://example.com/ip",
        "Https://example.com/ip",
        "example.com/ip",
        "",
        "http:example.com",
        "http://",
        "http:///ip",
        "http://:80/ip",
        "http://example.com:65536/",
        "http://example.com:99999999999999999999/",
        "http://example.com:8a/",
        "http://example.com:-1/",
        "http://[::1/ip",
        "http://[::1]x/ip",
        "http://[not-an-address]/ip",
        "http://exa mple.com/",
        "http://example.com\r\n/",
        " http://example.com/",
    };
    for (const char* text : cases) {
        EXPECT_FALSE(parseUrl(text).has_value()) << text;
    }
}

TEST(HttpRequest, IsTheFixedGetWithTheHostAloneInTheHostHeader) {
    EXPECT_EQ(httpRequestText(*parseUrl("http://example.com")),
              "GET / HTTP/1.1\r\nHost: example.com\r\nUser-Agent: Wirelark\r\nAccept: */*\r\n"
              "Connection: close\r\n\r\n");
    EXPECT_EQ(httpRequestText(*parseUrl("https://example.com:8443/ip?a=b")),
              "GET /ip?a=b HTTP/1.1\r\nHost: example.com\r\nUser-Agent: Wirelark\r\n"
              "Accept: */*\r\nConnection: close\r\n\r\n");
}
