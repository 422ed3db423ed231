// libFuzzer target: the input is a job file. loadJobFile decodes it and adds
// its entities to a document, applying process parameters, curves and the
// cube settings; every entity that loaded is encoded again and decoded from
// its own object. Built with clang, ASan/UBSan and coverage in the libraries:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//         -DVARNOK_BUILD_FUZZ=ON -DVARNOK_SANITIZE=ON -DVARNOK_BUILD_BENCH=OFF \
//         -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
//   cmake --build build-fuzz --target fuzz_jobfile
//   build-fuzz/tests/documents/fuzz/fuzz_jobfile -max_total_time=300 -rss_limit_mb=4096

#include "documents/EntityCodec.h"
#include "documents/JobFile.h"
#include "documents/KDocument.h"
#include "entities/KEntity.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QString jobPath;

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Text entities lay out their glyphs through the font database.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int appArgc = 1;
    static char *appArgv[] = {(*argv)[0], nullptr};
    static QGuiApplication app(appArgc, appArgv);
    Q_UNUSED(argc);
    qInstallMessageHandler(quiet);
    jobPath = QDir::temp().absoluteFilePath(QStringLiteral("fuzz_jobfile-%1.vkc").arg(QCoreApplication::applicationPid()));
    jobExtendsReader = cubeSettingsFromJson;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    {
        QFile file(jobPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            std::abort();
    }
    KDocument document;
    loadJobFile(jobPath, &document);
    for (const KEntityHandle &entity : document.sortedEntities()) {
        const QJsonObject object = entityToJson(entity);
        const KEntityHandle again = entityFromJson(object);
        if (again)
            entityToJson(again);
    }
    return 0;
}
