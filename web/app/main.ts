// The page's entry module: its top-level code is the bootstrap.
import '../shell/style.css';

import { bootstrap } from './bootstrap';

await bootstrap();
