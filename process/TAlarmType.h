#pragma once

// The kinds of KCutter::alarm: 1 and 2 flash the red lamp with the buzzer,
// every other value sounds the buzzer alone.
enum TAlarmType : int {
    AlarmLampAndBuzzer = 1,
    AlarmLampAndBuzzer2 = 2,
    AlarmBuzzerOnly = 3
};
