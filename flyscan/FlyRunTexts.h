#pragma once

// Operator texts that more than one run loop (or the IFOV planning frame)
// pushes; each loop adds its own place.

namespace NS_ORV_OFS2 {
namespace FlyRunTexts {

constexpr const char *kNoCard = "MCC对象为空！";
constexpr const char *kMotorBufferFailed = "打开电机缓冲区失败！";
constexpr const char *kGalvoBufferFailed = "打开振镜缓冲区失败！";
constexpr const char *kFewVertices = "当前路径孔顶点数小于2个！";
constexpr const char *kDrillFailed = "单个孔加工失败！";
constexpr const char *kStreamStopped = "循环发送数据过程中用户强制退出！";
constexpr const char *kMotorWaitStopped = "等待电机缓冲区执行完成过程中用户强制退出！";
constexpr const char *kBadFrequency = "激光频率参数无效！";
// What the card did not get; each is followed by what was lost.
constexpr const char *kGalvoDataLost = "振镜数据未全部送达板卡，加工中止";
constexpr const char *kMotorDataLost = "电机数据未全部送达板卡，加工中止";
constexpr const char *kCommandLost = "板卡命令未送达，加工中止";

} // namespace FlyRunTexts
} // namespace NS_ORV_OFS2
