#include "platform/device.h"
#include "platform/localtime.h"

#include <gtest/gtest.h>

TEST(LocalTime, AFixedZoneTurnsClockFacesIntoInstantsAndBack) {
    platform::DeviceInfo tokyo = platform::testDeviceInfo();
    tokyo.utcOffsetSeconds = 9 * 3600;
    const platform::LocalTime local(tokyo);
    // 2014-07-01 12:00 in Tokyo is 03:00 UTC.
    EXPECT_EQ(local.toEpoch({2014, 7, 1, 12, 0, 0}), 1404183600);
    EXPECT_EQ(platform::LocalTime(-5 * 3600).toEpoch({2014, 7, 1, 12, 0, 0}), 1404234000);
    const platform::CivilTime back = local.fromEpoch(1404183600 + 3661);
    EXPECT_EQ(back.year, 2014);
    EXPECT_EQ(back.month, 7);
    EXPECT_EQ(back.day, 1);
    EXPECT_EQ(back.hour, 13);
    EXPECT_EQ(back.minute, 1);
    EXPECT_EQ(back.second, 1);
    EXPECT_EQ(local.text(0), "1970-01-01 09:00:00");
    // Days the calendar does not have.
    EXPECT_FALSE(local.toEpoch({2014, 2, 30, 12, 0, 0}));
    EXPECT_FALSE(local.toEpoch({2014, 13, 1, 12, 0, 0}));
    // Without a fixed offset the system's zone is used; its answer reads back the same.
    const platform::LocalTime system;
    const auto t = system.toEpoch({2020, 3, 15, 12, 0, 0});
    ASSERT_TRUE(t);
    EXPECT_EQ(system.fromEpoch(*t).hour, 12);
}
