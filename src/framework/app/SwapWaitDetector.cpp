/*
 * Counts consecutive quick frames until the swap is judged not to wait.
 */
#include "framework/app/SwapWaitDetector.h"

void SwapWaitDetector::framePresented(int64_t now)
{
    // With the default interval, quick means under 16666 * 3 / 4 = 12499 microseconds.
    if (m_lastPresented >= 0 && now - m_lastPresented < m_refreshInterval * 3 / 4)
        ++m_quickFrames;
    else
        m_quickFrames = 0;
    m_lastPresented = now;
    if (m_quickFrames >= kQuickFramesToTell)
        m_swapWaits = false;
}
