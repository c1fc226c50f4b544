// The page cannot fetch() its own scheme inside the host, so every file of the layer is read
// with XMLHttpRequest. A network failure reads as status 0, like any other bad status.

export interface LoadedFile<T> {
  ok: boolean;
  status: number;
  body: T | null;
}

export function loadFile(url: string, type: 'arraybuffer'): Promise<LoadedFile<ArrayBuffer>>;
export function loadFile(url: string, type: 'blob'): Promise<LoadedFile<Blob>>;
export function loadFile(url: string, type: 'text'): Promise<LoadedFile<string>>;
export function loadFile(url: string, type: XMLHttpRequestResponseType): Promise<LoadedFile<unknown>> {
  return new Promise((resolve) => {
    const xhr = new XMLHttpRequest();
    xhr.open('GET', url, true);
    xhr.responseType = type;
    xhr.onload = () => {
      const ok = xhr.status >= 200 && xhr.status < 300;
      resolve({ ok, status: xhr.status, body: ok ? (xhr.response as unknown) : null });
    };
    xhr.onerror = () => resolve({ ok: false, status: 0, body: null });
    xhr.onabort = xhr.onerror;
    xhr.send();
  });
}
