// How the start and the handlers it registers report failures: a console line, and the page goes on.

export function logError(message: string): (error: unknown) => void {
  return (error) => console.error(`[shell] ${message}`, error);
}

/** A host read at start-up: a failure is logged and read as null. */
export async function readOrNull<T>(read: () => Promise<T | null>, message: string): Promise<T | null> {
  try {
    return await read();
  } catch (error) {
    logError(message)(error);
    return null;
  }
}
