// The time-out an exchange waits, by transport.
#include <gtest/gtest.h>

#include "link/exchange_timeout.h"

namespace ondrel {
namespace {

// Each row is transport, asked, floor and expected wait. For example, a TCP ask of 1500 under a
// 2000 floor waits 5000, while over serial it waits 1500.
TEST(ExchangeTimeout, DefaultsAndFloorsPerTransport) {
    struct Case {
        bool tcp;
        int asked, floor, waits;
    };
    // Asks of zero or below wait 20000 on TCP and 5000 on serial.
    const Case cases[] = {{true, 0, 2000, 20000}, {false, 0, 2000, 5000},   {true, -5, 2000, 20000},
                          {true, 1500, 2000, 5000}, {true, 2000, 2000, 2000}, {true, 1500, 1000, 1500},
                          {true, 999, 1000, 5000},  {false, 10, 2000, 50},    {false, 1500, 2000, 1500}};
    for (const Case& c : cases)
        EXPECT_EQ(exchange_timeout(c.tcp, c.asked, c.floor), c.waits) << c.tcp << " " << c.asked << " " << c.floor;
}

}  // namespace
}  // namespace ondrel
