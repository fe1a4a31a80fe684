// The information element parser and what a cell's elements make of its scan entry.
#include <gtest/gtest.h>

#include "BssDescription.h"
#include "InformationElements.h"
#include "NetlinkMessageKit.h"

namespace {

using contract::SecurityKind;
using nl80211::BssDescription;
using nl80211::InformationElements;
using sim::PhyType;
using namespace nltest;

TEST(InformationElements, ReadsTheElementsOfABeacon) {
    // The RSN element lists two key management suites, 2 and 8. Suite 8 is SAE, and it must be
    // found although it isn't the first. The WPA vendor element is reported separately from RSN.
    Bytes beacon = join({ssidElement("Cafe"), ratesElement(kRatesG), dsElement(6),
                         htCapabilitiesElement(), rsnElement({2, 8}), wpaElement()});
    auto parsed = InformationElements::parse(beacon);
    EXPECT_EQ(parsed.ssid, "Cafe");
    EXPECT_EQ(parsed.rates, (std::vector<uint8_t>{2, 4, 11, 22, 12, 18, 24, 36}));
    EXPECT_EQ(parsed.dsChannel, 6);
    EXPECT_TRUE(parsed.htCapabilities);
    EXPECT_TRUE(parsed.rsn);
    EXPECT_TRUE(parsed.rsnSae);
    EXPECT_TRUE(parsed.wpa);
    EXPECT_FALSE(parsed.truncated);
}

TEST(InformationElements, AnElementLongerThanTheListEndsTheWalkKeepingWhatCameBefore) {
    // A DS element that claims 200 bytes with only one left. The 6 that is there must not be taken
    // as the channel, since the element as a whole is incomplete.
    Bytes beacon = join({ssidElement("Edge"), Bytes{3, 200, 6}});
    auto parsed = InformationElements::parse(beacon);
    EXPECT_EQ(parsed.ssid, "Edge");
    EXPECT_FALSE(parsed.dsChannel);
    EXPECT_TRUE(parsed.truncated);

    // A lone byte is an element number without its length, so it counts as cut short. An empty
    // list is complete and doesn't.
    EXPECT_TRUE(InformationElements::parse(Bytes{0}).truncated);
    EXPECT_FALSE(InformationElements::parse(Bytes{}).truncated);
}

TEST(InformationElements, RsnBodiesThatEndEarlyOfferNoSae) {
    Bytes full = rsnElement({8});
    // Skips the element's number and length, because rsnOffersSae takes only the body.
    Bytes body(full.begin() + 2, full.end());
    EXPECT_TRUE(InformationElements::rsnOffersSae(body.data(), body.size()));
    // Every shorter body stops before the SAE suite is complete.
    for (size_t size = 0; size < 18; ++size) {
        // The suite ends at byte 18: version 2, group cipher 4, pairwise count 2, one pairwise
        // cipher 4, key management count 2 and one suite 4.
        EXPECT_FALSE(InformationElements::rsnOffersSae(body.data(), size)) << size;
    }
    // A suite count larger than the body.
    Bytes lying = body;
    // The low byte of the key management count, at 2 + 4 + 2 + 4 = 12. It now claims 255 suites,
    // or 1020 bytes. The SAE suite is still in place, but a list that doesn't fit is rejected as a
    // whole.
    lying[12] = 0xFF;
    EXPECT_FALSE(InformationElements::rsnOffersSae(lying.data(), lying.size()));
}

struct CellCase {
    const char* name;
    // Its values come in the order bssid, frequency in MHz, capability bits, signal in dBm and
    // elements. In the capability, 0x0001 marks an access point, 0x0002 an ad hoc cell and 0x0010
    // privacy.
    Network network;
    // Usually the name as sent. A hidden network sends zero bytes in its place, here five of them,
    // and that must give an empty name.
    std::string ssid;
    // 5 GHz cells are A. At 2.4 GHz the listed rates decide between B and G, except that HT
    // capabilities make a cell G even when only B rates are listed.
    PhyType phy;
    // Without a DS element it follows from the frequency: (2472 - 2407) / 5 = 13 at 2.4 GHz, and
    // (5180 - 5000) / 5 = 36 at 5 GHz.
    int channel;
    // An RSN element with suite 8 gives Wpa3 and with suite 2 Wpa2, and the vendor element alone
    // gives Wpa. The privacy bit with none of these leaves Wep, and without that bit the cell is
    // Open.
    SecurityKind security;
    bool adHoc;
};

// A cell of each kind the program tells apart, and the scan entry it must become.
const CellCase kCells[] = {
    {"2.4 GHz G, open",
     {{1, 0, 0, 0, 0, 1},
      2437,
      0x0001,
      -40,
      join({ssidElement("Open24"), ratesElement(kRatesG), dsElement(6)}),
      {}},
     "Open24",
     PhyType::G,
     6,
     SecurityKind::Open,
     false},
    {"2.4 GHz B only",
     {{1, 0, 0, 0, 0, 2},
      2412,
      0x0001,
      -70,
      join({ssidElement("Old"), ratesElement(kRatesB), dsElement(1)}),
      {}},
     "Old",
     PhyType::B,
     1,
     SecurityKind::Open,
     false},
    {"5 GHz WPA2",
     {{1, 0, 0, 0, 0, 3},
      5180,
      0x0011,
      -55,
      join({ssidElement("Fast"), ratesElement(kRatesA), rsnElement({2})}),
      {}},
     "Fast",
     PhyType::A,
     36,
     SecurityKind::Wpa2,
     false},
    {"WPA3 (SAE)",
     {{1, 0, 0, 0, 0, 4},
      5745,
      0x0011,
      -60,
      join({ssidElement("Sae"), ratesElement(kRatesA), rsnElement({8})}),
      {}},
     "Sae",
     PhyType::A,
     149,
     SecurityKind::Wpa3,
     false},
    {"WPA vendor element",
     {{1, 0, 0, 0, 0, 5},
      2462,
      0x0011,
      -65,
      join({ssidElement("Tkip"), ratesElement(kRatesG), dsElement(11), wpaElement()}),
      {}},
     "Tkip",
     PhyType::G,
     11,
     SecurityKind::Wpa,
     false},
    {"WEP: privacy alone",
     {{1, 0, 0, 0, 0, 6},
      2417,
      0x0011,
      -75,
      join({ssidElement("Wep"), ratesElement(kRatesB), dsElement(2)}),
      {}},
     "Wep",
     PhyType::B,
     2,
     SecurityKind::Wep,
     false},
    {"hidden SSID of zeros",
     {{1, 0, 0, 0, 0, 7},
      2442,
      0x0001,
      -58,
      join({ssidElement(std::string(5, '\0')), ratesElement(kRatesG), dsElement(7)}),
      {}},
     "",
     PhyType::G,
     7,
     SecurityKind::Open,
     false},
    {"no DS element: channel from the frequency",
     {{1, 0, 0, 0, 0, 8},
      2472,
      0x0001,
      -80,
      join({ssidElement("NoDs"), ratesElement(kRatesG)}),
      {}},
     "NoDs",
     PhyType::G,
     13,
     SecurityKind::Open,
     false},
    {"ad hoc",
     {{2, 0, 0, 0, 0, 9},
      2412,
      0x0002,
      -66,
      join({ssidElement("Peers"), ratesElement(kRatesB), dsElement(1)}),
      {}},
     "Peers",
     PhyType::B,
     1,
     SecurityKind::Open,
     true},
    {"HT without OFDM rates listed reads as G",
     {{1, 0, 0, 0, 0, 10},
      2412,
      0x0001,
      -61,
      join({ssidElement("Ht"), ratesElement(kRatesB), htCapabilitiesElement()}),
      {}},
     "Ht",
     PhyType::G,
     1,
     SecurityKind::Open,
     false},
};

TEST(BssDescription, ACellBecomesItsScanEntry) {
    for (const CellCase& c : kCells) {
        // Copies only what a scan result carries. The expected values stay in the case, so they
        // can't leak into the input.
        nl80211::BssInfo bss;
        bss.bssid = c.network.bssid;
        bss.frequency = c.network.frequency;
        bss.capability = c.network.capability;
        bss.signalDbm = c.network.signalDbm;
        bss.elements = c.network.elements;
        contract::ScanEntry entry = BssDescription::scanEntry(bss);
        EXPECT_EQ(entry.ssid, c.ssid) << c.name;
        EXPECT_EQ(entry.phyType, static_cast<uint32_t>(c.phy)) << c.name;
        EXPECT_EQ(entry.channel, c.channel) << c.name;
        EXPECT_EQ(entry.security, c.security) << c.name;
        // Not a column of its own: each kind of security other than Open has to set the flag, WEP
        // included.
        EXPECT_EQ(entry.privacy, c.security != SecurityKind::Open) << c.name;
        // Asked of the cell itself, as it isn't read from the scan entry.
        EXPECT_EQ(BssDescription::adHoc(bss), c.adHoc) << c.name;
        EXPECT_EQ(entry.signalDbm, c.network.signalDbm) << c.name;
        EXPECT_EQ(entry.bssid, c.network.bssid) << c.name;
    }
}

}  // namespace
