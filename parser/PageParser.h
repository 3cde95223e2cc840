#pragma once

#include <string>
#include <vector>

// Finds the video streams and the title of one HTML page, offline.
//
// Streams come, in this order and without repeats, from <video> and <source>
// elements, og:video meta tags, JSON-LD VideoObject.contentUrl, and direct
// links to media files (mp4, webm, flv, m4v, m3u8) in attributes and scripts.
// Relative addresses are resolved against the page (or its <base href>).
class CPageParser
{
public:
    struct STREAM
    {
        std::string itag;
        std::string quality;
        std::string type; // a file extension: "mp4", "webm", ...
        std::string url;
    };

    // Parses UTF-8 HTML; never touches the network. False on unusable input.
    bool Parse(const std::string &pageUrl, const std::string &html);

    const std::string &Title() const { return m_title; }
    const std::vector<STREAM> &Streams() const { return m_streams; }

    // The extension for a MIME type ("video/mp4; codecs=x" -> "mp4"), or empty.
    static std::string TypeFromMime(const std::string &mime);
    // The media extension of an address ("a/b.MP4?x" -> "mp4") when it is one we take.
    static std::string MediaExtension(const std::string &url);

private:
    void Walk(void *node);
    void OnElement(void *node);
    void OnJsonLd(const std::string &text);
    void ScanScript(const std::string &text);
    void AddStream(const std::string &url, const std::string &mime, const std::string &quality,
                   const std::string &itag, bool needMediaExtension);
    std::string Resolve(const std::string &url) const;

    std::string m_base;
    std::string m_title;
    std::string m_ogTitle;
    std::string m_ogType; // og:video:type, for the og:video streams
    std::vector<STREAM> m_streams;
    std::vector<STREAM> m_ogStreams;
    std::vector<STREAM> m_jsonStreams;
    std::vector<STREAM> m_linkStreams;
};
