/*
 * Looks up the front of the input in a list of scripted requests and chooses between answering,
 * waiting for more bytes and falling back to a whole line.
 */
#include "tools/lasersim/LaserSimScriptedResponder.h"

void LaserSimScriptedResponder::setReply(const QByteArray &request, const QByteArray &reply, int delayMs)
{
    // A request already scripted gets its answer replaced, so requests stay unique.
    for (Entry &e : m_entries) {
        if (e.request == request) {
            e.answer = {reply, delayMs};
            return;
        }
    }
    m_entries.append({request, {reply, delayMs}});
}

void LaserSimScriptedResponder::setFallback(const QByteArray &reply, int delayMs)
{
    m_fallback = {reply, delayMs};
}

void LaserSimScriptedResponder::clear()
{
    m_entries.clear();
    m_fallback = {};
}

int LaserSimScriptedResponder::respond(const QByteArray &input, LaserSimAnswer &answer)
{
    const Entry *best = nullptr;
    bool mayGrow = false;
    for (const Entry &e : m_entries) {
        // An empty request would match any input and take no bytes from it.
        if (e.request.isEmpty())
            continue;
        if (input.startsWith(e.request)) {
            if (!best || e.request.size() > best->request.size())
                best = &e;
        } else if (e.request.startsWith(input)) {
            mayGrow = true;
        }
    }
    // A full match does not wait for a longer one: with "AB" and "ABCD" scripted, the input "ABC"
    // is answered as "AB" and leaves "C".
    if (best) {
        answer = best->answer;
        return best->request.size();
    }
    if (mayGrow)
        return 0;
    const int line = lineLength(input);
    if (line > 0)
        answer = m_fallback;
    return line;
}
