// screenshot's promise form beside Capture.
import { Capture, capture, type CaptureNotWrittenError, type CaptureArgumentError } from '@desktop-addons/screenshot';
import { exact } from './expect';

exact<ReturnType<typeof capture>, Promise<string>>(true);
exact<Parameters<typeof capture>, Parameters<typeof Capture>>(true);
exact<CaptureNotWrittenError['code'], 'ERR_CAPTURE_NOT_WRITTEN'>(true);
exact<CaptureArgumentError['code'], 'ERR_INVALID_ARG_TYPE'>(true);

export async function shoot(file: string): Promise<string | null> {
  try {
    const written: string = await capture(0, 0, 0, 0, file);
    return written;
  } catch (error) {
    const { code, path } = error as CaptureNotWrittenError;
    if (code === 'ERR_CAPTURE_NOT_WRITTEN') return `${path} not written`;
    return null;
  }
}

// @ts-expect-error: capture answers a promise, not null
const wrong: null = capture(0, 0, 0, 0, '/tmp/x.png');
// @ts-expect-error: capture needs the path
capture(0, 0, 0, 0);
// @ts-expect-error: coordinates are numbers
capture('0', 0, 0, 0, '/tmp/x.png');
// @ts-expect-error: a rejection's code is one of the two
const code: CaptureNotWrittenError['code'] = 'ERR_CAPTURE_FAILED';
export { wrong, code };
