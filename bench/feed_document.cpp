/*
 * Builds an RSS document as one string: the channel's head, one item per clinic, then the closing
 * tags. Every varying value is worked out from the clinic's index alone, so the same count gives
 * the same bytes on each call and benchmark runs stay comparable.
 */
#include "bench/feed_document.h"

namespace vl::bench {

namespace {

// Ten towns and seven streets share no common factor, so a pair of them first repeats after 70
// clinics.
constexpr const char* kTowns[] = {"Ashford Bend", "Bluegate",   "Copper Hollow", "Laurelton",   "Ridgeview Falls",
                                  "Amberfield",   "Dusty Mesa", "Larkspur",      "Pecan Flats", "Oakhaven"};
constexpr const char* kStreets[] = {"River Landing Rd", "Paddock Lane", "Ridge Pike", "Tanner Way",
                                    "Overlook Blvd",    "Prairie Ave",  "Mill St"};

// Setting bit 0x20 lowers an ASCII capital and leaves a small letter alone, which is enough for
// the letters and blanks in kTowns: "Dusty Mesa" becomes "dusty-mesa".
std::string slug(const std::string& town) {
    std::string s;
    for (char c : town) s += c == ' ' ? '-' : static_cast<char>(c | 0x20);
    return s;
}

}  // namespace

std::string makeClinicFeed(std::size_t clinics) {
    std::string out;
    // An estimate that spares most regrowth while appending; 20 clinics reserve 22,512 bytes.
    out.reserve(clinics * 1100 + 512);
    out +=
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<rss version=\"2.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "xmlns:content=\"http://purl.org/rss/1.0/modules/content/\" "
        "xmlns:media=\"http://search.yahoo.com/mrss/\">\n"
        "<channel>\n"
        "<title>Meridell Wellness Centers in Kentucky</title>\n"
        "<link>http://127.0.0.1:8642/</link>\n"
        "<description>Meridell Wellness Center locations in Kentucky.</description>\n";
    // With a count of zero the result is still a well-formed channel, just without items.
    for (std::size_t i = 0; i < clinics; ++i) {
        const std::string town = kTowns[i % std::size(kTowns)];
        const std::string street = kStreets[i % std::size(kStreets)];
        const std::string number = std::to_string(100 + i % 9000);
        // The index at the end keeps ids distinct though towns recur: clinic 12 is
        // "ky-copper-hollow-12".
        const std::string id = "ky-" + slug(town) + "-" + std::to_string(i);
        // The remainder keeps the last part at four digits, 1000 to 9999.
        const std::string phone = "(502) 555-" + std::to_string(1000 + i % 9000);
        out += "<item>\n";
        // Town names go in unescaped, so entries in kTowns must stay free of markup characters
        // such as & and <.
        out += "<title>Meridell Wellness &#8211; " + town + " &amp; Partners</title>\n";
        out += "<description>" + number + " " + street + ", " + town + ", KY</description>\n";
        out += "<link>" + phone + "</link>\n";
        out += "<guid>http://127.0.0.1:8642/book/" + id + ".html</guid>\n";
        out += "<enclosure>http://127.0.0.1:8642/clinics/" + id + ".html</enclosure>\n";
        out += "<googlemap>https://maps.example.org/?q=" + number + "+" + street + ",+" + town +
               ",+KY&amp;z=15</googlemap>\n";
        out += "<pubDate>Mon, 06 Jan 2025 09:00:00 -0500</pubDate>\n";
        out +=
            "<descriptionB>Open Monday to Friday 8 to 6, Saturday 9 to 1. Walk-ins welcome; "
            "the doctor&#8217;s first visit takes about an hour.</descriptionB>\n";
        out += "<comments>http://127.0.0.1:8642/clinics/" + id + ".html#reviews</comments>\n";
        out += "<dc:creator>Meridell Wellness</dc:creator>\n";
        // Inside CDATA the tags and the bare ampersand are plain text; outside it, that ampersand
        // would make the document malformed.
        out += "<content:encoded><![CDATA[<p>Welcome to <b>Meridell Wellness " + town +
               "</b>. We treat back & neck pain, headaches and sports injuries.</p>]]></content:encoded>\n";
        out += "<media:thumbnail url=\"http://127.0.0.1:8642/clinics/" + id + ".jpg\" width=\"120\" height=\"90\"/>\n";
        out += "</item>\n";
    }
    out += "</channel>\n</rss>\n";
    return out;
}

}  // namespace vl::bench
