// A finger's tap in Chromium: the touch lands, stays for a finger's time, and lifts, through
// the DevTools protocol's touch events (the pointer events a phone's touch screen gives).
// Playwright's own tap lands and lifts in the same instant, which no finger does and which hid
// timing faults: a timer that fell due while the page slept ran between the landing and the
// lift.
const sessions = new WeakMap();

async function session(page) {
  let cdp = sessions.get(page);
  if (!cdp) {
    cdp = await page.context().newCDPSession(page);
    sessions.set(page, cdp);
  }
  return cdp;
}

export const FINGER_MS = 100;

// A tap at (x, y) in CSS pixels of the page, held `holdMs` (50 to 150 for a finger).
export async function fingerTap(page, x, y, holdMs = FINGER_MS) {
  const cdp = await session(page);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y }] });
  await new Promise((resolve) => setTimeout(resolve, holdMs));
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
}
